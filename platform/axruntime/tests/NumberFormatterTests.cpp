/*
 * Sends numbers to a fresh QNNumberFormatter per case and compares the text, which depends on the
 * style set on the formatter and on the shared locale.
 */
#include "platform/axruntime/Locale.h"
#include "platform/axruntime/NumberFormatter.h"
#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/Safe.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace ax;

TEST(NumberFormatter, WritesNumbersInItsStyleAndLocale) {
  ScopedRuntime rt;
  LocaleSettings::shared().locale = "en_US";
  struct Case {
    uint64_t style;
    Value number;
    const char* text;
  };
  // Twelve takes "th" although it ends in 2, while 22 takes "nd". The decimal style groups digits
  // and the plain style does not.
  const std::vector<Case> cases = {
      {kNumberStyleOrdinal, int64_t{3}, "3rd"},   {kNumberStyleOrdinal, int64_t{0}, "0th"},
      {kNumberStyleOrdinal, int64_t{12}, "12th"}, {kNumberStyleOrdinal, int64_t{22}, "22nd"},
      {kNumberStyleDecimal, int64_t{1234}, "1,234"}, {kNumberStyleNone, int64_t{1234}, "1234"},
      {kNumberStyleSpellOut, int64_t{21}, "twenty-one"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    Value formatter = make("QNNumberFormatter");
    formatter.send("setNumberStyle:", k.style);
    EXPECT_EQ(formatter.send("numberStyle").unsignedValue(), k.style);
    EXPECT_EQ(formatter.send("stringFromNumber:", k.number).stringOr(), k.text);
  }
  Value formatter = make("QNNumberFormatter");
  // Digits held in a string are not converted: the argument has to be a number, and text or nil
  // gives nil.
  EXPECT_TRUE(formatter.send("stringFromNumber:", "3").isNil());
  EXPECT_TRUE(formatter.send("stringFromNumber:", Value()).isNil());
}

}  // namespace
