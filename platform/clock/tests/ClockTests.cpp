/*
 * Checks the clock functions first against the real system clocks, then with a manual clock
 * installed by a scoped object. The system tests allow for time passing between two reads, while
 * the manual ones compare exact values. Since the source is process-wide, each manual test relies
 * on its scope ending to give the system clocks back.
 */
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace clk = platform::clock;

TEST(Clock, SystemClocksAreOrderedAndCalendarIsSince2001) {
  const uint64_t a = clk::absoluteNs();
  const uint64_t c = clk::continuousNs();
  EXPECT_GE(c, a) << "continuous time includes sleep, so it never trails absolute time";
  EXPECT_LE(a, clk::absoluteNs());
  const double expected = static_cast<double>(std::time(nullptr) - clk::kUnixToReferenceSeconds);
  EXPECT_NEAR(clk::calendarSeconds(), expected, 2.0);
}

TEST(Clock, SystemTicksUseTheTimebase) {
  const clk::Timebase base = clk::timebase();
  EXPECT_NE(base.numer, base.denom);
  const uint64_t ns = clk::absoluteNs();
  const uint64_t fromTicks = clk::ticksToNs(clk::absoluteTicks(), base);
  // Rounding down to whole ticks loses under 42 ns, which the 1000 ns allowance covers. The ticks
  // are read after ns, so the result may also be later.
  EXPECT_GE(fromTicks + 1000, ns);
  EXPECT_LT(fromTicks, ns + 1'000'000'000ULL);
}

TEST(Clock, ContinuousMinusAbsoluteIsNeverNegative) {
  for (int i = 0; i < 100000; ++i) {
    const auto sample = clk::sampleContinuousAbsolute();
    ASSERT_GE(sample.continuousNs, sample.absoluteNs);
  }
}

TEST(Clock, TickConversionsDoNotOverflow) {
  const clk::Timebase base{125, 3};
  const uint64_t big = 0x00FF'FFFF'FFFF'FFFFULL;
  EXPECT_EQ(clk::ticksToNs(3, base), 125u);
  // The round trip is exact because big is a multiple of 3; other counts can lose a tick, as 1
  // tick becomes 41 ns and then 0 ticks.
  EXPECT_EQ(clk::nsToTicks(clk::ticksToNs(big, base), base), big);
  EXPECT_EQ(clk::ticksToNs(5, {0, 0}), 0u);
}

TEST(Clock, ManualClockSleepMovesOnlyContinuousTime) {
  clk::ScopedManualClock clock;
  const auto before = clk::sampleContinuousAbsolute();
  clock->advance(2'000);
  clock->sleep(5'000'000'000ULL);
  const auto after = clk::sampleContinuousAbsolute();
  EXPECT_EQ(after.absoluteNs - before.absoluteNs, 2'000u);
  EXPECT_EQ(after.continuousNs - before.continuousNs, 5'000'002'000u);
  EXPECT_EQ(clk::absoluteTicks(), clk::nsToTicks(after.absoluteNs, {125, 3}));
}

TEST(Clock, RemovingTheManualClockRestoresSystemClocks) {
  {
    // The inner block ends the clock's lifetime, and its destructor reinstalls the previous source
    // before the checks below.
    clk::ScopedManualClock clock;
    EXPECT_EQ(clk::continuousNs(), 1'000'000'000u);
  }
  EXPECT_GT(clk::continuousNs(), 0u);
  EXPECT_NE(clk::continuousNs(), 1'000'000'000u);
}
