// The receiver-clock model and the fix sanity check of the fix path.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "orbitd/Sources/Daemon/OrbitdFixSanity.h"
#include "orbitd/Sources/Daemon/ReceiverClockConversion.h"
#include "platform/log/Log.h"

namespace {

TEST(ReceiverClockConversionTest, FirstReportSetsTheEstimateAndLaterOnesReadIt) {
  platform::log::Capture capture;
  ReceiverClockConversion conversion(false);
  const auto first = conversion.feedPvtmCallback(5'000'000'000ull, 100.0);
  EXPECT_NEAR(conversion.rxClockToMct(), 94.834, 1e-9);
  EXPECT_DOUBLE_EQ(conversion.uncSec(), 0.3);
  EXPECT_NEAR(first.convMctSec, 99.834, 1e-9);
  EXPECT_TRUE(capture.contains("#rxClockConv,method,receipt,rxClockToMct,94.8340,uncSec,0.3000"));

  const auto second = conversion.feedPvtmCallback(6'000'000'000ull, 101.0);
  // 6 + 94.834 = 100.834. A new estimate from this report would give the same offset, so the
  // single "receipt" line below is what proves the first one was kept.
  EXPECT_NEAR(second.convMctSec, 100.834, 1e-9);
  // The uncertainty grows with age: one second adds 0.00002 to the initial 0.3.
  EXPECT_NEAR(second.convMctUncSec, 0.30002, 1e-12);
  EXPECT_EQ(capture.count("method,receipt"), 1u);
}

// From 10 s, going back to 7.9 s is a step of 2.1 s and counts as a reset. Going back to 8.1 s is
// 1.9 s and does not.
TEST(ReceiverClockConversionTest, ClockGoingBackMoreThanTwoSecondsIsAReset) {
  struct Case {
    uint64_t second;
    bool reset;
  };
  for (const Case& c : {Case{7'900'000'000ull, true}, Case{8'100'000'000ull, false}}) {
    SCOPED_TRACE(c.second);
    platform::log::Capture capture;
    ReceiverClockConversion conversion(false);
    conversion.feedPvtmCallback(10'000'000'000ull, 50.0);
    conversion.checkRxClockForHwReset(c.second);
    EXPECT_EQ(capture.contains("#rxClockConv,reset detected,lastNs,10000000000,currNs,"), c.reset);
    // A reset discards the estimate, since the old offset no longer fits the restarted clock.
    EXPECT_EQ(conversion.hasEstimate(), !c.reset);
    // The new reading becomes the reference in both cases, so the next check compares against it.
    EXPECT_EQ(conversion.lastRxClockNs(), c.second);
  }
}

// Zero and all ones both stand for a missing clock, while 1 is already valid. The long number in
// the log line is all ones printed as unsigned 64-bit.
TEST(ReceiverClockConversionTest, MissingClocksAreInvalid) {
  platform::log::Capture capture;
  ReceiverClockConversion conversion(false);
  EXPECT_FALSE(conversion.isRxClockValid(0));
  EXPECT_FALSE(conversion.isRxClockValid(~0ull));
  EXPECT_TRUE(conversion.isRxClockValid(1));
  EXPECT_TRUE(capture.contains("#rxClockConv,missing rx clock,18446744073709551615"));
  // A time mark without a valid receiver clock is logged and leaves the model without an estimate.
  conversion.feedTimemark(0, 10.0, 0.001);
  EXPECT_FALSE(conversion.hasEstimate());
  EXPECT_TRUE(capture.contains("#rxClockConv,feedTimemark,invalid rxClockNs,0"));
}

// A time mark replaces the current estimate whether or not the two agree. Agreement decides only
// whether a disagreement line is logged.
TEST(ReceiverClockConversionTest, TimemarkReplacesTheEstimateAndDisagreementIsLogged) {
  platform::log::Capture capture;
  ReceiverClockConversion conversion(false);
  conversion.feedPvtmCallback(5'000'000'000ull, 100.0);
  // Agrees within the receipt-time uncertainty: no disagreement line.
  conversion.feedTimemark(5'000'000'000ull, 99.9, 0.0001);
  EXPECT_FALSE(capture.contains("disagreement"));
  // 99.9 - 5 = 94.9, which is 0.066 from the receipt estimate of 94.834 and well inside its 0.3
  // uncertainty.
  EXPECT_NEAR(conversion.rxClockToMct(), 94.9, 1e-9);
  // 0.001 is added to the 0.0001 passed in.
  EXPECT_NEAR(conversion.uncSec(), 0.0011, 1e-12);
  EXPECT_DOUBLE_EQ(conversion.estimateTime(), 99.9);
  // Now 10 s off with a millisecond-level estimate: disagreement, still taken.
  conversion.feedTimemark(5'000'000'000ull, 109.9, 0.0001);
  // The new offset is 109.9 - 5 = 104.9, against 94.9 before: 10.000 apart with only about a
  // millisecond of uncertainty.
  EXPECT_TRUE(capture.contains("#rxClockConv,disagreement,10.000,"));
  EXPECT_NEAR(conversion.rxClockToMct(), 104.9, 1e-9);
  EXPECT_EQ(capture.count("method,timemark"), 2u);
  // A time mark runs no reset check.
  EXPECT_EQ(conversion.lastRxClockNs(), 5'000'000'000ull);
}

// A fix that passes each check. The cases below change one or two fields of it, so a failure can
// be traced to those fields.
gnss::Fix saneFix() {
  gnss::Fix fix;
  fix.gpsNanoseconds = 1'400'000'000'000'000'000ull;
  fix.gpsTimeUncertaintyNanoseconds = 1000;
  fix.receiverClockNanoseconds = 5'000'000'000ull;
  fix.latitude = 37.3;
  fix.longitude = -122.0;
  fix.altitudeWgs84 = 30;
  fix.undulation = -32;
  fix.verticalUncertainty = 5;
  fix.semiMajorHorizontalUncertainty = 4;
  fix.semiMinorHorizontalUncertainty = 3;
  fix.semiMajorAzimuth = 10;
  fix.horizontalSpeed = 1;
  fix.horizontalSpeedUncertainty = 0.5;
  fix.verticalVelocity = 0;
  fix.verticalVelocityUncertainty = 0.5;
  // -1 passes although no course uncertainty is set. A course of 90 in the same state fails.
  fix.course = -1;
  return fix;
}

// Each row gives the expected time, position, velocity and course results. A bad course also fails
// velocity, but a bad vertical velocity leaves the course good.
TEST(FixSanityTest, EachPartFailsOnItsOwnFields) {
  struct Case {
    const char* name;
    void (*change)(gnss::Fix&);
    bool time, position, velocity, course;
  };
  // The limits themselves are rejected: longitude -180, azimuth 180 and course 360. GPS time 0
  // fails with a small uncertainty but passes once the uncertainty is 2e11 ns, or 200 s.
  const Case cases[] = {
      {"sane", [](gnss::Fix&) {}, true, true, true, true},
      {"latitude 95", [](gnss::Fix& f) { f.latitude = 95; }, true, false, true, true},
      {"longitude -180", [](gnss::Fix& f) { f.longitude = -180; }, true, false, true, true},
      {"azimuth 180", [](gnss::Fix& f) { f.semiMajorAzimuth = 180; }, true, false, true, true},
      {"NaN latitude", [](gnss::Fix& f) { f.latitude = std::numeric_limits<double>::quiet_NaN(); }, true, false, true, true},
      {"course without uncertainty", [](gnss::Fix& f) { f.course = 90; }, true, true, false, false},
      {"course 360", [](gnss::Fix& f) { f.course = 360; f.courseUncertainty = 1; }, true, true, false, false},
      {"infinite vertical velocity",
       [](gnss::Fix& f) { f.verticalVelocity = std::numeric_limits<double>::infinity(); }, true, true, false, true},
      {"gps time 0", [](gnss::Fix& f) { f.gpsNanoseconds = 0; }, false, true, true, true},
      {"gps time 0, huge uncertainty",
       [](gnss::Fix& f) { f.gpsNanoseconds = 0; f.gpsTimeUncertaintyNanoseconds = 2e11f; }, true, true, true, true},
      {"unknown uncertainty", [](gnss::Fix& f) { f.gpsTimeUncertaintyNanoseconds = -1; }, false, true, true, true},
      {"receiver clock all ones", [](gnss::Fix& f) { f.receiverClockNanoseconds = ~0ull; }, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gnss::Fix fix = saneFix();
    c.change(fix);
    const OrbitdFixSanity sanity = OrbitdFixSanity::check(fix);
    EXPECT_EQ(sanity.time, c.time);
    EXPECT_EQ(sanity.position, c.position);
    EXPECT_EQ(sanity.velocity, c.velocity);
    EXPECT_EQ(sanity.course, c.course);
    // The overall verdict does not name the course, which counts only through the velocity result.
    EXPECT_EQ(isFixSane(fix), c.time && c.position && c.velocity);
  }
  // A default-constructed fix must not pass as sane.
  EXPECT_FALSE(isFixSane(gnss::Fix{}));
}

}  // namespace
