// The performance summary's lines, driven through its hooks on a manual
// clock (its report timer is set far out, so only the STOP reports).

#include <gtest/gtest.h>

#include <string>

#include "orbitd/Sources/Daemon/OrbitdPerformanceSummary.h"
#include "platform/clock/Clock.h"
#include "platform/log/Log.h"

using proto::orbitd::Indication;
using proto::orbitd::Request;

namespace {

constexpr uint64_t kSecond = 1'000'000'000ull;

Request requestOf(Request::Type type) {
  Request request;
  request.set_type(type);
  return request;
}

// A fix that passes the sanity check.
gnss::Fix saneFix() {
  gnss::Fix fix;
  fix.gpsNanoseconds = 1'400'000'000'000'000'000ull;
  fix.gpsTimeUncertaintyNanoseconds = 20;
  fix.receiverClockNanoseconds = 5 * kSecond;
  fix.latitude = 37.5;
  fix.longitude = -122.0;
  fix.altitudeWgs84 = 30;
  fix.undulation = -32;
  fix.verticalUncertainty = 6;
  fix.semiMajorHorizontalUncertainty = 4;
  fix.semiMinorHorizontalUncertainty = 3;
  fix.semiMajorAzimuth = 45;
  fix.reliability = 75;
  fix.gnssContent = 2;
  fix.horizontalSpeedUncertainty = 0.3;
  fix.verticalVelocityUncertainty = 0.5;
  return fix;
}

std::string lineWith(const platform::log::Capture& capture, const std::string& prefix) {
  for (const std::string& message : capture.messages())
    if (message.find(prefix) != std::string::npos) return message;
  return {};
}

class PerformanceSummaryTest : public ::testing::Test {
 protected:
  void advance(double seconds) { fClock.clock().advance(static_cast<uint64_t>(seconds * kSecond)); }

  platform::clock::ScopedManualClock fClock;
  platform::log::Capture fCapture;
};

}  // namespace

TEST_F(PerformanceSummaryTest, NonPositiveIntervalLeavesTheSessionInert) {
  OrbitdPerformanceSummary summary([] { return 0; });
  summary.onRequest(requestOf(Request::START));
  EXPECT_FALSE(summary.hasReportTimer());
  advance(2);
  summary.onResponse(Request::INJECT_ASSISTANCE_TIME, gnss::kSuccess);
  summary.onRequest(requestOf(Request::STOP));
  EXPECT_EQ(fCapture.count("OrbitdPerformanceSummary,disabled due to invalid timer interval,0.00"), 1u);
  EXPECT_FALSE(fCapture.contains("PerfReport"));
  EXPECT_FALSE(fCapture.contains("PerfNominalStart"));
}

TEST_F(PerformanceSummaryTest, StopWithinAFractionOfASecondSkipsTheReport) {
  OrbitdPerformanceSummary summary([] { return 3600; });
  summary.onRequest(requestOf(Request::START));
  EXPECT_TRUE(summary.hasReportTimer());
  advance(0.5);
  summary.onRequest(requestOf(Request::STOP));
  EXPECT_FALSE(summary.hasReportTimer());
  EXPECT_TRUE(fCapture.contains("PerfWarning,spurious printSummary,"));
  EXPECT_FALSE(fCapture.contains("PerfReport"));
}

TEST_F(PerformanceSummaryTest, AssistanceTimingCountsAndTheReportLine) {
  OrbitdPerformanceSummary summary([] { return 3600; });
  summary.onRequest(requestOf(Request::START));
  advance(0.8);
  summary.onResponse(Request::INJECT_ASSISTANCE_POSITION, gnss::kSuccess);
  advance(0.4);
  summary.onResponse(Request::INJECT_ASSISTANCE_TIME, gnss::kSuccess);
  summary.onResponse(Request::INJECT_ASSISTANCE_TIME, gnss::kTimeout);
  advance(1.3);
  summary.onResponse(Request::INJECT_ASSISTANCE_FILE, gnss::kSuccess);
  summary.onResponse(Request::SET_ASSISTANCE_GYRO, gnss::kInvalidArgument);
  summary.setExtendedEphemerisStatus(1.5, true);

  Indication power;
  power.set_type(Indication::POWER_MEASUREMENT);
  power.mutable_power_measurement()->set_meas_interval_sec(2.0);
  power.mutable_power_measurement()->set_active_interval_sec(1.0);
  power.mutable_power_measurement()->set_avg_pwr_mw(24.0);
  summary.onIndication(power);

  // Reliability 0, 1 and 100 all count as "other"; one 75.
  for (int reliability : {0, 1, 100, 75}) {
    gnss::Fix fix = saneFix();
    fix.reliability = reliability;
    fix.assistanceUsed = reliability == 75 ? 0x5 : 0x2;
    summary.onPvtm(&fix, nullptr);
  }
  // Three usable GPS measurements at 40, 35 and 30 dB-Hz.
  gnss::MeasurementReport report;
  for (float cn0 : {35.0f, 40.0f, 30.0f}) {
    gnss::Measurement m;
    m.satelliteSystem = 1;
    m.cn0DbHz = cn0;
    m.isUsable = true;
    report.measurements.push_back(std::move(m));
  }
  summary.onPvtm(nullptr, &report);
  advance(0.5);
  summary.onRequest(requestOf(Request::STOP));

  EXPECT_EQ(fCapture.count("PerfNominalStart,Assistance timing,total_ms,2500.0,time_ms,1200.0,pos_ms,800.0,ephem_ms,"
                           "2500.0"),
            1u);
  EXPECT_TRUE(fCapture.contains("PerfSinglePvtm,nCodeLock,3,nPhaseLock,0,any_cn0,40.0,35.0,30.0,-1.0,-1.0,gps_cn0,"
                                "40.0,35.0,30.0,-1.0,-1.0,qzs_cn0,-1.0,-1.0,-1.0,-1.0,-1.0,"));
  const std::string line = lineWith(fCapture, "PerfReport,");
  ASSERT_FALSE(line.empty());
  for (const char* part : {"PerfReport,i,3.0,w,0.50,24.0,e,1,0,1.50,1,0x0,", ",t,1,1,p,1,0,", ",g,0,1,",
                           ",T,1200.0,800.0,2500.0,", ",u,0x7,3,F,35.0,35.0,0.0,0.0,0.0,0.0,", ",y,3,0,0,0,1,",
                           ",C,0,0,4,0,0,", ",n,3,0,0,0,0,N,0,0,0,0,0,"}) {
    SCOPED_TRACE(part);
    EXPECT_NE(line.find(part), std::string::npos) << line;
  }
}

TEST_F(PerformanceSummaryTest, EachGroupShowsItsFiveStrongestSignals) {
  OrbitdPerformanceSummary summary([] { return 3600; });
  summary.onRequest(requestOf(Request::START));
  // Seven GPS signals out of order (two equal) and one unusable stronger
  // one; two Galileo signals.
  gnss::MeasurementReport report;
  auto add = [&](int32_t system, float cn0, bool usable) {
    gnss::Measurement& m = report.measurements.emplace_back();
    m.satelliteSystem = system;
    m.cn0DbHz = cn0;
    m.isUsable = usable;
  };
  for (float cn0 : {31.0f, 45.0f, 38.0f, 45.0f, 20.0f, 41.0f, 39.0f}) add(1, cn0, true);
  add(1, 50.0f, false);
  add(8, 33.0f, true);
  add(8, 44.0f, true);
  summary.onPvtm(nullptr, &report);
  EXPECT_TRUE(fCapture.contains("PerfSinglePvtm,nCodeLock,9,nPhaseLock,0,any_cn0,45.0,45.0,44.0,41.0,39.0,gps_cn0,"
                                "45.0,45.0,41.0,39.0,38.0,qzs_cn0,-1.0,-1.0,-1.0,-1.0,-1.0,gal_cn0,44.0,33.0,-1.0,"
                                "-1.0,-1.0,"))
      << lineWith(fCapture, "PerfSinglePvtm");
}

TEST_F(PerformanceSummaryTest, InjectedPositionIsComparedWithTheLastFixOnlyWhenTheirTimesMatch) {
  OrbitdPerformanceSummary summary([] { return 3600; });
  summary.onRequest(requestOf(Request::START));
  const gnss::Fix fix = saneFix();
  summary.onPvtm(&fix, nullptr);
  const uint64_t fixTime = platform::clock::continuousNs();

  auto inject = [&](uint64_t timeNs, int type) {
    Request request = requestOf(Request::INJECT_ASSISTANCE_POSITION);
    auto* assist = request.mutable_inject_assistance_position();
    assist->set_continuous_time_ns(timeNs);
    assist->set_position_assist_type(static_cast<proto::gnss::PositionAssistType>(type));
    auto* position = assist->mutable_position();
    position->set_latitude(37.5 + 0.001);
    position->set_longitude(-122.0);
    position->set_alt_wgs84(33);
    position->set_semi_major_horizontal_uncertainty(50);
    position->set_semi_minor_horizontal_uncertainty(50);
    position->set_vertical_uncertainty(8);
    summary.onRequest(request);
  };
  inject(fixTime + 3 * kSecond, 1);  // 3 s apart: no comparison, still counted
  EXPECT_TRUE(fCapture.contains("PerfWarning,fix and CPI timestamp mismatch,"));
  EXPECT_FALSE(fCapture.contains("PerfCpi,"));
  inject(fixTime + kSecond, 2);
  EXPECT_TRUE(fCapture.contains("PerfCpi,deltaNorth,111.0,deltaEast,0.0,deltaVert,3.0,"));
  advance(1);
  summary.onRequest(requestOf(Request::STOP));
  const std::string line = lineWith(fCapture, "PerfReport,");
  EXPECT_NE(line.find(",R,0,1,1,0,P,111.0,0.0,3.0,"), std::string::npos) << line;
  EXPECT_EQ(line.substr(line.size() - 2), ",2");  // the compared position's assist type
}
