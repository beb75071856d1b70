// Sessions, the performance summary, fault exits, the position watchdog and
// hardware reset: the real daemon in a temporary root with the simulated
// engine, driven by orbitctl.

#include <gtest/gtest.h>

#include "orbitd/Tests/DaemonHarness.h"

using nlohmann::json;
using namespace daemon_test;

namespace {

constexpr int32_t kTarnik = 1;
constexpr int32_t kQuillo = 20;

bool hasReport(const DaemonHarness& daemon, const std::string& type, const std::string& subtype) {
  for (const json& report : daemon.diagnosticReports())
    if (report.value("type", "") == type && report.value("subtype", "") == subtype) return true;
  return false;
}

}  // namespace

TEST(DaemonSessionTest, RegularSessionGivesFixesStopCompletedAndPerformanceReports) {
  for (const int32_t hardware : {kTarnik, kQuillo}) {
    SCOPED_TRACE(hardware);
    DaemonHarness daemon(hardware, json{{"BigPowerSwitch", false}}, json{{"epochs", {{"rateHz", 10}}}});
    daemon.startDaemon();
    ASSERT_TRUE(daemon.waitForSocket());
    std::filesystem::path out;
    daemon.startClient({"--no-greeting", "--hold", R"({"type":"BUILD_DEVICE"})",
                        R"({"type":"SET_PVTM_REPORT","set_pvtm_report":{"report_pvt":true,"report_measurement":true}})",
                        R"({"type":"START"})", "--await-fixes", "12", R"({"type":"STOP"})"},
                       out);
    ASSERT_TRUE(DaemonHarness::waitFor(
        [&] { return !indicationsIn(DaemonHarness::readLines(out), "STOP_COMPLETED").empty(); }))
        << daemon.log();
    const auto lines = DaemonHarness::readLines(out);
    const auto results = resultsIn(lines);
    EXPECT_EQ(results.at("START"), "kSuccess");
    EXPECT_EQ(results.at("STOP"), "kSuccess");
    const auto started = indicationsIn(lines, "START_COMPLETED");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].value("start_status", ""), "kSuccess");
    size_t fixes = 0;
    for (const json& pvtm : indicationsIn(lines, "PVTM")) fixes += pvtm.contains("fix") ? 1 : 0;
    EXPECT_GE(fixes, 12u);
    EXPECT_EQ(indicationsIn(lines, "STOP_COMPLETED")[0].value("stop_status", ""), "kSuccess");

    EXPECT_TRUE(daemon.waitForLog("#gdm,stopTimer,success"));
    EXPECT_TRUE(daemon.daemonRunning());
    const std::string log = daemon.log();
    // The STOP's report closes the session: more than 0.9 s long, with the
    // session's fixes in the quality mix and their measurements counted.
    const size_t stop = log.find("#gdm,stop,initiated");
    ASSERT_NE(stop, std::string::npos);
    const size_t report = log.find("PerfReport,i,", stop);
    ASSERT_NE(report, std::string::npos) << log;
    const std::string line = log.substr(report, log.find('\n', report) - report);
    EXPECT_NE(line.find(",C,0,0,"), std::string::npos) << line;  // GNSS content 2 only
    // Six satellites per constellation at C/N0 31 to 36.
    EXPECT_NE(log.find(",nPhaseLock,0,any_cn0,36.0,36.0,36.0,"), std::string::npos);
    EXPECT_NE(log.find(",gps_cn0,36.0,35.0,34.0,33.0,32.0,qzs_cn0,-1.0,-1.0,-1.0,-1.0,-1.0,"), std::string::npos);
    EXPECT_EQ(log.find("#gdm,pvtmCallback,dropping fix"), std::string::npos);
    daemon.releaseClients();
    daemon.waitDaemonExit();
  }
}

TEST(DaemonSessionTest, StopThatNeverCompletesEndsWithTheStopException) {
  DaemonHarness daemon(kTarnik, json::object(), json{{"operations", {{"stop", {{"completedCalls", 0}}}}}});
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  std::filesystem::path out;
  daemon.startClient({"--no-greeting", "--hold", R"({"type":"BUILD_DEVICE"})", R"({"type":"START"})",
                      "--await-indication", "START_COMPLETED", R"({"type":"STOP"})"},
                     out);
  EXPECT_EQ(exitCodeOf(daemon.waitDaemonExit()), 255);
  const auto lines = DaemonHarness::readLines(out);
  const auto stopped = indicationsIn(lines, "STOP_COMPLETED");
  ASSERT_EQ(stopped.size(), 1u);
  EXPECT_EQ(stopped[0].value("stop_status", ""), "kUnavailable");
  const auto exceptions = indicationsIn(lines, "EXCEPTION");
  ASSERT_EQ(exceptions.size(), 1u);
  EXPECT_EQ(exceptions[0]["exception"].value("payload", 0), 7);
  EXPECT_EQ(exceptions[0]["exception"].value("type_integer", 0), 2);
  EXPECT_NE(daemon.logPosition("#gdm,stopTimer,failure,7"), std::string::npos);
  EXPECT_NE(daemon.logPosition("#gdm,Preparing for termination,reason,ExceptionStop_7_abc_stopCompletedFailure,"
                               "stopDevice,0"),
            std::string::npos);
  EXPECT_NE(daemon.logPosition("#gdm,Exiting,reason,ExceptionStop_7_abc_stopCompletedFailure"), std::string::npos);
  EXPECT_TRUE(hasReport(daemon, "Exception", "stopCompletedFailure"));
}

TEST(DaemonSessionTest, StartWhileTheStopTimerRunsReportsOnlyTheOverlap) {
  DaemonHarness daemon(kTarnik);
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  std::filesystem::path out;
  daemon.startClient({"--no-greeting", "--hold", "--gap-ms", "300", R"({"type":"BUILD_DEVICE"})",
                      R"({"type":"START"})", R"({"type":"STOP"})", R"({"type":"START"})", R"({"type":"STOP"})"},
                     out);
  // Only the second stop's end is reported.
  ASSERT_TRUE(daemon.waitForLog("#gdm,stopTimer,success"));
  EXPECT_NE(daemon.logPosition("#gdm,start,Overlap with previous stop timer"), std::string::npos);
  EXPECT_NE(daemon.logPosition("#gdm,stopTimer,detected overlap with regular session"), std::string::npos);
  ASSERT_TRUE(DaemonHarness::waitFor(
      [&] { return !indicationsIn(DaemonHarness::readLines(out), "STOP_COMPLETED").empty(); }));
  EXPECT_EQ(indicationsIn(DaemonHarness::readLines(out), "STOP_COMPLETED").size(), 1u);
  EXPECT_EQ(countOf(daemon.log(), "#gdm,stopTimer,success"), 1u);
  EXPECT_TRUE(daemon.daemonRunning());
  daemon.releaseClients();
  daemon.waitDaemonExit();
}

TEST(DaemonSessionTest, WatchdogWithoutFixesEndsTheDaemon) {
  DaemonHarness daemon(kTarnik, json{{"PvtmTimeOut", 2}}, json{{"epochs", {{"fixes", false}}}});
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  std::filesystem::path out;
  daemon.startClient({"--no-greeting", "--hold", R"({"type":"BUILD_DEVICE"})",
                      R"({"type":"SET_PVTM_REPORT","set_pvtm_report":{}})", R"({"type":"START"})"},
                     out);
  EXPECT_EQ(exitCodeOf(daemon.waitDaemonExit()), 255);
  EXPECT_NE(daemon.logPosition("#gdm,pvtWatchdog,isKicked,0,actualInterval,"), std::string::npos);
  EXPECT_NE(daemon.logPosition("#gdm,pvtWatchdog,triggered"), std::string::npos);
  EXPECT_NE(daemon.logPosition("#hwReset,triggered,reason,6,PvtmWatchdog_6_abc_PvtmWatchDogTimeout"),
            std::string::npos);
  EXPECT_NE(daemon.logPosition("#gdm,Exiting,reason,PvtmWatchdog_6_abc_PvtmWatchDogTimeout"), std::string::npos);
  const auto exceptions = indicationsIn(DaemonHarness::readLines(out), "EXCEPTION");
  ASSERT_EQ(exceptions.size(), 1u);
  EXPECT_EQ(exceptions[0]["exception"].value("payload", 0), 6);
  EXPECT_EQ(exceptions[0]["exception"].value("type_integer", 0), 6);
  EXPECT_TRUE(hasReport(daemon, "Exception", "PvtmWatchDogTimeout"));
}

TEST(DaemonSessionTest, WatchdogIsOnlyLoggedDuringAnEmergencySession) {
  DaemonHarness daemon(kTarnik, json{{"PvtmTimeOut", 2}}, json{{"epochs", {{"fixes", false}}}});
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  std::filesystem::path first;
  daemon.startClient({"--no-greeting", "--hold", R"({"type":"BUILD_DEVICE"})",
                      R"({"type":"START_EMERGENCY_PREEMPTIVE_SESSION"})", R"({"type":"START"})"},
                     first);
  ASSERT_TRUE(daemon.waitForLog(
      "#hwReset,ignoring during emergency session,6,PvtmWatchdog_6_abc_PvtmWatchDogTimeout"));
  EXPECT_TRUE(daemon.daemonRunning());
  // The ignored fault is not remembered: once the emergency session has
  // ended (a newer client takes over), the next tick ends the daemon.
  std::filesystem::path second;
  daemon.startClient({"--no-greeting", "--hold", R"({"type":"STOP_EMERGENCY_PREEMPTIVE_SESSION"})"}, second);
  EXPECT_EQ(exitCodeOf(daemon.waitDaemonExit()), 255);
  EXPECT_NE(daemon.logPosition("#gdm,Exiting,reason,PvtmWatchdog_6_abc_PvtmWatchDogTimeout"), std::string::npos);
  EXPECT_EQ(daemon.logPosition("#hwReset,ignoring since unresponsive already registered"), std::string::npos);
}

TEST(DaemonSessionTest, StopBeforeTheStartIsAcceptedArmsNoWatchdog) {
  // The engine accepts the start 1.5 s late, after the STOP was handled.
  DaemonHarness daemon(kTarnik, json{{"PvtmTimeOut", 2}, {"VendorLogQA", true}},
                       json{{"epochs", {{"fixes", false}}}, {"operations", {{"start", {{"delayMs", 1500}}}}}});
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  std::filesystem::path out;
  daemon.startClient({"--no-greeting", "--hold", "--gap-ms", "100", R"({"type":"BUILD_DEVICE"})",
                      R"({"type":"START"})", R"({"type":"STOP"})"},
                     out);
  ASSERT_TRUE(daemon.waitForLog("#gdm,start,onAccepted success"));
  ASSERT_TRUE(daemon.waitForLog("#gdm,stopTimer,success"));
  // A watchdog armed by the late acceptance would fire 2 s after it.
  EXPECT_FALSE(daemon.waitDaemonExit(4));
  EXPECT_EQ(daemon.logPosition("#gdm,pvtWatchdog"), std::string::npos);
  EXPECT_EQ(daemon.logPosition("OrbitdResourceWatcher, created timer"), std::string::npos);
  EXPECT_EQ(resultsIn(DaemonHarness::readLines(out)).at("START"), "kSuccess");
  daemon.releaseClients();
  daemon.waitDaemonExit();
}

TEST(DaemonSessionTest, BasebandResetRequestIsIgnoredInAnEmergencySessionAndEndsTheDaemonOutsideIt) {
  DaemonHarness daemon(kQuillo, json{{"EnableBasebandReset", false}, {"BigPowerSwitch", false}},
                       json{{"extensions", {{"basebandReset", {{"code", 9}, {"reason", "hang"}}}}}});
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  std::filesystem::path out;
  // The engine asks for the reset as each session begins, before its first
  // epoch: the emergency session is stopped only once a fix shows that it
  // began (and asked) while it ran.
  daemon.startClient({"--no-greeting", "--hold", "--gap-ms", "300", R"({"type":"BUILD_DEVICE"})",
                      R"({"type":"START_EMERGENCY_PREEMPTIVE_SESSION"})", "--await-fixes", "1",
                      R"({"type":"STOP_EMERGENCY_PREEMPTIVE_SESSION"})", R"({"type":"START"})"},
                     out);
  EXPECT_EQ(exitCodeOf(daemon.waitDaemonExit()), 255);
  const std::string name = "ExceptionVendorPanicHwStuck_9_hang_abc_BBUnresponsive";
  EXPECT_NE(daemon.logPosition("#hwReset,ignoring during emergency session,4," + name), std::string::npos);
  EXPECT_NE(daemon.logPosition("#hwReset,triggered,reason,4," + name), std::string::npos);
  EXPECT_NE(daemon.logPosition("#gdm,Exiting,reason," + name), std::string::npos);
  const auto lines = DaemonHarness::readLines(out);
  EXPECT_TRUE(indicationsIn(lines, "ASK_BASEBAND_RESET").empty());
  const auto exceptions = indicationsIn(lines, "EXCEPTION");
  ASSERT_EQ(exceptions.size(), 1u);
  EXPECT_EQ(exceptions[0]["exception"].value("type_integer", 0), 4);
  EXPECT_EQ(exceptions[0]["exception"].value("payload", 0), 9);
  EXPECT_TRUE(hasReport(daemon, "Exception", "BBUnresponsive"));
}

TEST(DaemonSessionTest, SecondHardwareFaultWhileTheFirstIsHandledIsIgnored) {
  // The baseband path waits 24 s before it asks for the reset; the
  // watchdog's fault meanwhile is ignored.
  DaemonHarness daemon(kQuillo, json{{"EnableBasebandReset", true}, {"PvtmTimeOut", 2}, {"BigPowerSwitch", false}},
                       json{{"epochs", {{"fixes", false}}},
                            {"extensions", {{"basebandReset", {{"code", 3}, {"reason", "stuck"}, {"delayMs", 100}}}}}});
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  std::filesystem::path out;
  daemon.startClient({"--no-greeting", "--hold", R"({"type":"BUILD_DEVICE"})", R"({"type":"START"})"}, out);
  ASSERT_TRUE(daemon.waitForLog("#bbReset,waitingBeforeAsk,0"));
  ASSERT_TRUE(daemon.waitForLog(
      "#hwReset,ignoring since unresponsive already registered,6,PvtmWatchdog_6_abc_PvtmWatchDogTimeout"));
  EXPECT_NE(daemon.logPosition("#hwReset,triggered,reason,4,ExceptionVendorPanicHwStuck_3_stuck_abc_BBUnresponsive"),
            std::string::npos);
  EXPECT_TRUE(daemon.daemonRunning());
  EXPECT_TRUE(indicationsIn(DaemonHarness::readLines(out), "EXCEPTION").empty());
}

TEST(DaemonSessionTest, BigPowerSwitchEndsTheDaemonAfterACompletedStop) {
  DaemonHarness daemon(kTarnik, json{{"BigPowerSwitch", true}});
  daemon.addControlDriver();
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  std::filesystem::path out;
  daemon.startClient({"--no-greeting", "--hold", R"({"type":"BUILD_DEVICE"})", R"({"type":"START"})",
                      "--await-fixes", "1", R"({"type":"STOP"})"},
                     out);
  // The stop's period is 12 s under the power switch.
  const std::optional<int> status = daemon.waitDaemonExit(40);
  ASSERT_TRUE(status);
  EXPECT_EQ(exitCodeOf(status), 255);
  const auto stopped = indicationsIn(DaemonHarness::readLines(out), "STOP_COMPLETED");
  ASSERT_EQ(stopped.size(), 1u);
  EXPECT_EQ(stopped[0].value("stop_status", ""), "kSuccess");
  const std::string log = daemon.log();
  const size_t success = log.find("#gdm,stopTimer,success");
  ASSERT_NE(success, std::string::npos);
  // Held in reset before the indication, then prepared and ended.
  const size_t held = log.find("#gpio,setResetLow", log.find("#gdm,stop,initiated"));
  ASSERT_NE(held, std::string::npos);
  EXPECT_LT(held, success);
  EXPECT_NE(log.find("#gdm,Preparing for termination,reason,#bps,stopDevice,1", success), std::string::npos);
  EXPECT_NE(log.find("#gdm,Exiting,reason,#bps", success), std::string::npos);
}

TEST(DaemonSessionTest, RepeatedOutsideActivityIsReportedOncePerSignature) {
  // The receiver goes on reporting after its stop; once the side spin-up is
  // 25.5 s behind, every NMEA batch and fix is severe outside activity, and
  // the platform writes the report of one signature once.
  DaemonHarness daemon(kTarnik, json::object(), json{{"epochs", {{"rateHz", 5}, {"afterStopMs", 60000}}}});
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  std::filesystem::path out;
  daemon.startClient({"--no-greeting", "--hold", R"({"type":"BUILD_DEVICE"})", R"({"type":"START"})",
                      "--await-fixes", "1", R"({"type":"STOP"})"},
                     out);
  ASSERT_TRUE(DaemonHarness::waitFor([&] { return countOf(daemon.log(), "#gdm,outside NMEA/PVTM,severe,") >= 5; }, 60));
  ASSERT_TRUE(DaemonHarness::waitFor([&] { return countOf(daemon.log(), "#gsdr,rejected,reason,1") >= 3; }));
  size_t reports = 0;
  for (const json& report : daemon.diagnosticReports())
    if (report.value("subtype", "") == "OutsideActivity" && report.value("context", "") == "LessThan5Seconds")
      ++reports;
  EXPECT_EQ(reports, 1u);
  EXPECT_TRUE(daemon.daemonRunning());
  daemon.releaseClients();
  daemon.waitDaemonExit();
}
