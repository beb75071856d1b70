/*
 * Drives the interface telemetry with hand-made requests, responses and indications, and checks
 * the text of the lines it logs. Each test owns a clock that moves only when the test adds to it,
 * so delays and ages come out as exact figures. Sizes are plain arguments, unrelated to the real
 * size of the message. A log capture has to exist before report() is called, as the lines are read
 * back from it.
 */
#include <gtest/gtest.h>

#include "orbitd/Sources/Daemon/OrbitdInterfaceTelemetry.h"
#include "platform/dispatch/Queue.h"
#include "platform/log/Log.h"

using proto::orbitd::Indication;
using proto::orbitd::Request;

namespace {

constexpr uint64_t kMs = 1'000'000;

// A telemetry object over a clock the test moves; its reports run only when
// the test calls report() (the timer's queue is private and 30 s away).
struct Telemetry {
  // Starts at 1000 s, far enough from zero that subtracting a few milliseconds cannot wrap the
  // unsigned value.
  uint64_t now = 1'000'000 * kMs;
  // The clock lambda holds this object's address, so a Telemetry must stay where it was built: a
  // copy would still read the first one's clock.
  OrbitdInterfaceTelemetry telemetry{[this] { return now; },
                                     platform::dispatch::Queue::serial("orbitd.tests.telemetry")};
};

Request requestOfType(Request::Type type) {
  Request request;
  request.set_type(type);
  return request;
}

Request accel(uint64_t stampNs) {
  Request request = requestOfType(Request::SET_ASSISTANCE_ACCEL);
  request.mutable_set_assistance_accel()->add_samples()->set_continuous_time_ns(stampNs);
  return request;
}

// Matches at position 0 only and returns the first hit. With no hit the caller's own comparison
// fails.
std::string lineFor(const platform::log::Capture& capture, const std::string& prefix) {
  for (const std::string& message : capture.messages())
    if (message.rfind(prefix, 0) == 0) return message;
  return "";
}

}  // namespace

TEST(InterfaceTelemetryTest, NoStartMeansNoTimerAndNoReport) {
  Telemetry t;
  t.telemetry.recordRequest(requestOfType(Request::PING), 2, t.now);
  EXPECT_FALSE(t.telemetry.timerRunning());
}

TEST(InterfaceTelemetryTest, ReportsCountsDelaysAndAgesThenStopsWhenIdle) {
  platform::log::Capture capture;
  Telemetry t;
  t.telemetry.recordRequest(requestOfType(Request::START), 2, t.now - 5 * kMs);
  EXPECT_TRUE(t.telemetry.timerRunning());
  t.telemetry.recordRequest(accel(t.now - 50 * kMs), 10, t.now);
  t.telemetry.recordRequest(accel(t.now - 80 * kMs), 12, t.now + 7 * kMs);  // sent "after" receipt: delay 0
  // Both accel requests arrived at the old time, so the response delay is 20 ms whichever of them
  // it is paired with.
  t.now += 20 * kMs;
  t.telemetry.recordResponse(Request::SET_ASSISTANCE_ACCEL, 4);
  t.telemetry.recordIndication(Indication::STATUS, 9);
  t.telemetry.report();

  EXPECT_EQ(lineFor(capture, "IfcTelem,Req,START,"),
            "IfcTelem,Req,START,count,1,bytes,2,minDelayMs,5.0,meanDelayMs,5.0,maxDelayMs,5.0,minAgeMs,-1.0,"
            "meanAgeMs,-1.0,maxAgeMs,-1.0");
  // The type's printed name is not pinned here: the line is found as the request line that is not
  // START. Ages run from stamp to receipt, 50 and 80 ms, hence the mean of 65.
  std::string accelReq;
  for (const std::string& message : capture.messages())
    if (message.find("IfcTelem,Req,") == 0 && message.find("START") == std::string::npos) accelReq = message;
  EXPECT_NE(accelReq.find(",count,2,bytes,22,minDelayMs,0.0,meanDelayMs,0.0,maxDelayMs,0.0,minAgeMs,50.0,"
                          "meanAgeMs,65.0,maxAgeMs,80.0"),
            std::string::npos)
      << accelReq;
  EXPECT_NE(lineFor(capture, "IfcTelem,Rsp,").find(",count,1,bytes,4,minDelayMs,20.0,"), std::string::npos);
  EXPECT_NE(lineFor(capture, "IfcTelem,Ind,STATUS,").find("count,1,bytes,9,minDelayMs,-1.0,meanDelayMs,-1.0,"
                                                          "maxDelayMs,-1.0,minAgeMs,-1.0"),
            std::string::npos);

  // Nothing new: the next report stops the timer; the next START starts it.
  capture.clear();
  t.telemetry.report();
  EXPECT_TRUE(capture.messages().empty());
  EXPECT_FALSE(t.telemetry.timerRunning());
  t.telemetry.recordRequest(requestOfType(Request::START), 2, t.now);
  EXPECT_TRUE(t.telemetry.timerRunning());
}

TEST(InterfaceTelemetryTest, FutureDataStampsGiveNoAgeColumns) {
  platform::log::Capture capture;
  Telemetry t;
  Request time = requestOfType(Request::INJECT_ASSISTANCE_TIME);
  // Receipt minus stamp would be -30 ms, which unsigned arithmetic cannot hold; the request is
  // still counted, with -1.0 for its ages.
  time.mutable_inject_assistance_time()->set_continuous_time_ns(t.now + 30 * kMs);
  t.telemetry.recordRequest(time, 6, t.now);
  t.telemetry.report();
  const std::string line = lineFor(capture, "IfcTelem,Req,");
  EXPECT_NE(line.find("count,1,"), std::string::npos) << line;
  EXPECT_NE(line.find("minAgeMs,-1.0,meanAgeMs,-1.0,maxAgeMs,-1.0"), std::string::npos) << line;
}
