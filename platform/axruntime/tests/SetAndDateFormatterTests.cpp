/*
 * Checks sets and date formatting, partly by sending messages to the classes looked up by name and
 * partly through the plain C++ functions. Both routes use the same objects and the same
 * LocaleSettings, which the date test sets itself before formatting.
 */
#include "platform/axruntime/DateFormatter.h"
#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Locale.h"
#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/Set.h"
#include "platform/axruntime/Strings.h"

#include <gtest/gtest.h>

namespace {

using namespace ax;

TEST(Set, HoldsDistinctObjectsAndAnswersAnyOfThem) {
  ScopedRuntime rt;
  Value a = make("QNObject");
  Value b = make("QNObject");
  // Five items go in and three stay: the second a is the same object, and the two "x" strings are
  // equal by value.
  Value set = AXSafeClassFromString("QNSet").send("setWithArray:", makeArray({a, b, a, Value("x"), Value("x")}));
  EXPECT_EQ(set.send("count").unsignedValue(), 3u);
  EXPECT_TRUE(set.send("containsObject:", b).boolValue());
  EXPECT_FALSE(set.send("containsObject:", make("QNObject")).boolValue());
  // The answer here is the object that was put in first.
  EXPECT_EQ(set.send("anyObject"), a);
  EXPECT_EQ(arrayItems(set.send("allObjects")).size(), 3u);
  EXPECT_TRUE(makeSet({}).send("anyObject").isNil());
  EXPECT_EQ(makeSet({a, a}).send("count").unsignedValue(), 1u);
}

TEST(DateFormatter, WritesDatesInTheLocalesStylesAndTimeZone) {
  ScopedRuntime rt;
  LocaleSettings::shared().locale = "en_US";
  LocaleSettings::shared().timeZone = "UTC";
  // 2001-01-02 13:05:00 UTC.
  const Value date = makeDate(86400.0 + 13 * 3600 + 5 * 60);
  const Value cls = AXSafeClassFromString("QNDateFormatter");
  const std::string longBoth =
      cls.send("localizedStringFromDate:dateStyle:timeStyle:", date, kDateStyleLong, kDateStyleLong)
          .stringOr();
  // Date and time are looked for separately, so the words that join them do not matter.
  EXPECT_NE(longBoth.find("January 2, 2001"), std::string::npos) << longBoth;
  EXPECT_NE(longBoth.find("1:05:00"), std::string::npos) << longBoth;
  EXPECT_EQ(localizedStringFromDate(date, kDateStyleShort, kDateStyleNone), "1/2/01");
  LocaleSettings::shared().timeZone = "America/New_York";
  // 13:05 UTC is 8:05 in New York, five hours behind in January.
  EXPECT_NE(localizedStringFromDate(date, kDateStyleNone, kDateStyleShort).find("8:05"),
            std::string::npos);
  // Something that is not a date gives nil, whereas a date with both styles off gives an empty
  // string.
  EXPECT_TRUE(cls.send("localizedStringFromDate:dateStyle:timeStyle:", "today", kDateStyleLong,
                       kDateStyleLong)
                  .isNil());
  EXPECT_EQ(localizedStringFromDate(date, kDateStyleNone, kDateStyleNone), "");
}

}  // namespace
