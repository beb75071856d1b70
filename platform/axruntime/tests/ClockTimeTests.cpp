/*
 * Checks that the hour and minute given are placed on the clock's current day in the set time
 * zone, and that the short time text follows the locale.
 */
#include "platform/axruntime/Locale.h"
#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/Strings.h"
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

namespace {

using namespace ax;

TEST(ClockTime, TodayAtAnHourIsTheLocalDayOfTheClock) {
  platform::clock::ScopedManualClock clock;  // 2026-01-01 00:00 UTC
  ScopedRuntime rt;
  LocaleSettings::shared().timeZone = "America/New_York";  // still 2025-12-31 there
  const Value date = AXDateTodayAtTime(7, 5);
  // 7:05 in New York is 12:05 UTC, on the day before the clock's UTC date.
  EXPECT_DOUBLE_EQ(date.safeDoubleForKey("timeIntervalSinceReferenceDate"), 788'918'400.0 - 86'400 + 12 * 3600 + 300);
  const std::string shown = AXShortTimeStringForDate(date);
  // Digits and "AM" are checked apart, so the blank between them does not matter.
  EXPECT_EQ(shown.substr(0, 4), "7:05");
  EXPECT_NE(shown.find("AM"), std::string::npos);
  LocaleSettings::shared().locale = "de_DE";
  EXPECT_EQ(AXShortTimeStringForDate(date), "07:05");
  LocaleSettings::shared().timeZone = "UTC";
  EXPECT_DOUBLE_EQ(AXDateTodayAtTime(0, 0).safeDoubleForKey("timeIntervalSinceReferenceDate"), 788'918'400.0);
  EXPECT_TRUE(AXShortTimeStringForDate(Value("noon")).empty());
}

}  // namespace
