/*
 * Checks day arithmetic, number reading and text casing, through messages to runtime classes and
 * through free functions. Each test opens a ScopedRuntime and then writes the LocaleSettings
 * fields that the calls after it depend on.
 */
#include "platform/axruntime/Calendar.h"
#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Locale.h"
#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/Strings.h"

#include <gtest/gtest.h>

namespace {

using namespace ax;

// A nil or mistyped date reads as 0 here, so a failed computation shows up as a wrong number and
// not as an exception.
double secondsOf(const Value& date) { return date.safeDoubleForKey("timeIntervalSinceReferenceDate"); }

TEST(Calendar, ADayLaterKeepsTheWallTimeAcrossADaylightSavingChange) {
  ScopedRuntime rt;
  LocaleSettings::shared().timeZone = "America/New_York";
  // 2026-03-07 12:00 EST; the clocks go forward the next night.
  const Value noon = makeDate(794'595'600.0);
  const Value calendar = Value(rt->findClass("QNCalendar")).send("currentCalendar");
  const Value next = calendar.send("dateByAddingUnit:value:toDate:options:", kCalendarUnitDay, int64_t{1}, noon, uint64_t{0});
  // Noon EST is 17:00 UTC and noon EDT is 16:00 UTC, so the same wall time is 23 hours away; a
  // flat 24 hours would land on 13:00.
  EXPECT_DOUBLE_EQ(secondsOf(next) - secondsOf(noon), 23 * 3600.0);
  EXPECT_EQ(AXDateStringForFormat(next, "EEEE, MMM d"), "Sunday, Mar 8");
  EXPECT_DOUBLE_EQ(secondsOf(AXDateByAddingUnit(kCalendarUnitDay, -1, noon)), 794'595'600.0 - 86'400.0);
  EXPECT_TRUE(AXDateByAddingUnit(kCalendarUnitDay, 1, Value("today")).isNil());
  EXPECT_TRUE(AXDateByAddingUnit(1ull << 12, 1, noon).isNil());
}

TEST(Calendar, IntegersAreReadFromTextInTheLocale) {
  ScopedRuntime rt;
  struct Case {
    const char* locale;
    Value text;
    int64_t expected;
  };
  // Reading skips leading blanks and stops at the first character that is no part of a number.
  // "1.234" is 1234 in German, where the full stop groups digits, and a value that is no string
  // gives 0.
  const std::vector<Case> cases = {
      {"en_US", "1,234", 1234}, {"en_US", " 42 pts", 42}, {"en_US", "-7", -7},   {"en_US", "pts", 0},
      {"en_US", "", 0},         {"en_US", Value(12), 0},  {"de_DE", "1.234", 1234},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text.description() + " in " + k.locale);
    LocaleSettings::shared().locale = k.locale;
    EXPECT_EQ(AXIntegerValueFromString(k.text), k.expected);
  }
}

TEST(Calendar, LanguagesComponentsAndLowerCase) {
  ScopedRuntime rt;
  LocaleSettings::shared().languages = {"ja", "en"};
  const Value languages = Value(rt->findClass("QNLocale")).send("preferredLanguages");
  EXPECT_EQ(arrayItems(languages), (std::vector<Value>{"ja", "en"}));
  const Value components = make("QNDateComponents");
  EXPECT_EQ(components.send("day").integerValue(), 0);
  components.send("setDay:", int64_t{7});
  EXPECT_EQ(components.safeIntegerForKey("day"), 7);
  EXPECT_EQ(Value("ÉMILE Dupont").send("localizedLowercaseString"), Value("émile dupont"));
  LocaleSettings::shared().locale = "tr_TR";
  EXPECT_EQ(Value("KIZ").send("localizedLowercaseString"), Value("kız"));
}

}  // namespace
