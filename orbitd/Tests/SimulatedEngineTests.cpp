// The simulated engine's scenario features, driven through a real build.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <future>
#include <sstream>

#include "orbitd/Sources/Daemon/OrbitdResultWaiter.h"
#include "orbitd/Tests/EngineHarness.h"
#include "orbitd/Tests/FakeBasebandLink.h"
#include "platform/clock/Clock.h"
#include "orbitd/Tests/TlsTestServer.h"
#include "platform/log/Log.h"

using nlohmann::json;
using proto::orbitd::Indication;

namespace {

constexpr int32_t kTarnik2 = 1;
constexpr int32_t kQuilloSerial = 20;

json fastEpochs(json extra = json::object()) {
  json scenario = {{"epochs", {{"rateHz", 50}, {"count", 3}, {"satellitesPerConstellation", 2}}}};
  scenario.merge_patch(extra);
  return scenario;
}

// Starts a regular session and waits until the engine has accepted it.
gnss::Result startSession(EngineHarness& harness) {
  std::promise<gnss::Result> accepted;
  harness.queue().sync([&] {
    harness.builder().device()->start(
        0, [&accepted](gnss::Result r) { accepted.set_value(r); }, [](gnss::Result) {});
  });
  return accepted.get_future().get();
}

gnss::Result stopSession(EngineHarness& harness) {
  std::promise<gnss::Result> completed;
  harness.queue().sync([&] {
    harness.builder().device()->stop([](gnss::Result) {},
                                     [&completed](gnss::Result r) { completed.set_value(r); });
  });
  return completed.get_future().get();
}

}  // namespace

TEST(SimulatedEngineTest, EpochsCarryWhatThePvtmFlagsSelect) {
  struct Case {
    bool measurementApi;
  };
  for (const Case& c : std::vector<Case>{{false}, {true}}) {
    SCOPED_TRACE(c.measurementApi ? "measurement API on" : "measurement API off");
    EngineHarness harness(kTarnik2, fastEpochs({{"epochs", {{"constellations", {"gps", "galileo"}}}}}));
    harness.settings().set("EnableMeasurementApi", platform::Value(c.measurementApi));
    ASSERT_EQ(harness.build(), gnss::kSuccess);
    ASSERT_EQ(startSession(harness), gnss::kSuccess);
    ASSERT_TRUE(harness.waitUntil([](const EngineHarness::Record& r) {
      return r.epochs.size() >= 3 && r.nmeaBatches >= 3 && r.powerMeasurements >= 3;
    }));
    EngineHarness::Epoch epoch = harness.record().epochs.front();
    EXPECT_TRUE(epoch.fix);
    EXPECT_EQ(epoch.measurements, c.measurementApi);
    EXPECT_EQ(epoch.measurementCount, c.measurementApi ? 4u : 0u);
    EXPECT_EQ(epoch.extended, c.measurementApi);
    EXPECT_EQ(epoch.svInfo, c.measurementApi ? 4u : 0u);
    EXPECT_EQ(epoch.bandCorrections, c.measurementApi ? 2u : 0u);
    EXPECT_EQ(epoch.timeConversion, c.measurementApi);
    EXPECT_EQ(epoch.klobuchar, c.measurementApi);
  }
}

TEST(SimulatedEngineTest, SessionOpensTheTransportAndStopFlushesTheStore) {
  EngineHarness harness(kTarnik2, fastEpochs());
  ASSERT_EQ(harness.build(), gnss::kSuccess);
  ASSERT_EQ(startSession(harness), gnss::kSuccess);
  ASSERT_FALSE(harness.waitFor("hal", "comm.open").is_null());
  EXPECT_EQ(harness.find("hal", "comm.open")["args"]["opened"], true);

  // The engine's first bytes reach the chip's side of the serial line.
  pollfd ready{harness.ptyMaster(), POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 10000), 1);
  uint8_t bytes[6] = {};
  ASSERT_EQ(::read(harness.ptyMaster(), bytes, sizeof bytes), 6);
  EXPECT_EQ(bytes[0], 0xb5);
  EXPECT_EQ(bytes[1], 0x62);

  ASSERT_EQ(stopSession(harness), gnss::kSuccess);
  EXPECT_EQ(harness.find("hal", "nvStorage.flushPermanent")["args"]["stored"], true);
  EXPECT_TRUE(std::filesystem::exists(harness.root() / "var/db/orbitd/gps_nvstore.bin"));
}

TEST(SimulatedEngineTest, ReceiverClockJumpsBackWhenTheScenarioSaysSo) {
  EngineHarness harness(kTarnik2, fastEpochs({{"epochs", {{"count", 4}}},
                                              {"receiverClock", {{"mode", "jumpBack"}, {"jumpAtEpoch", 3}}}}));
  ASSERT_EQ(harness.build(), gnss::kSuccess);
  ASSERT_EQ(startSession(harness), gnss::kSuccess);
  ASSERT_FALSE(harness.waitFor("callback", "pvtm", [](const json& a) { return a["epoch"] == 4; }).is_null());
  uint64_t second = harness.find("callback", "pvtm", [](const json& a) { return a["epoch"] == 2; })["args"]
                        ["receiverClockNs"];
  uint64_t third = harness.find("callback", "pvtm", [](const json& a) { return a["epoch"] == 3; })["args"]
                       ["receiverClockNs"];
  EXPECT_LT(third, second);
}

TEST(SimulatedEngineTest, TimeTransferPulseStrobesTheGpioAndReportsTheMark) {
  EngineHarness harness(kTarnik2, {{"timeTransfer", {{"quality", 4}}}});
  ASSERT_EQ(harness.build(), gnss::kSuccess);
  std::promise<gnss::Result> data;
  std::promise<gnss::Result> done;
  harness.queue().sync([&] {
    harness.builder().device()->timeTransferSetPulse(
        [&data](gnss::Result r, gnss::TimeTransferData transfer) {
          EXPECT_EQ(transfer.quality, 4);
          EXPECT_TRUE(transfer.isGpsWeekValid);
          data.set_value(r);
        },
        [](gnss::Result) {}, [&done](gnss::Result r) { done.set_value(r); });
  });
  EXPECT_EQ(data.get_future().get(), gnss::kSuccess);
  EXPECT_EQ(done.get_future().get(), gnss::kSuccess);
  EXPECT_EQ(harness.strobes(), 1);
  EXPECT_EQ(harness.find("hal", "pulseTimeMarkStrobe")["args"]["through"], "gpio");

  // The GPIO's pulse mark went through the device queue into the builder.
  ASSERT_TRUE(harness.waitUntil([](const EngineHarness::Record& r) { return r.clockUpdates == 1; }));
  bool set = false;
  GnssHal::TimeTransferPulseMark mark;
  harness.queue().sync([&] { mark = harness.builder().timeMarkFromGpio(&set); });
  EXPECT_TRUE(set);
  EXPECT_EQ(mark.beforeAbsTicks, 5000u);
  EXPECT_EQ(mark.afterAbsTicks, 7000u);
}

TEST(SimulatedEngineTest, PulseMarkWithAZeroTickIsStoredAsZeros) {
  EngineHarness harness(kTarnik2);
  harness.setPulseMark({5000, 0});
  ASSERT_EQ(harness.build(), gnss::kSuccess);
  platform::log::Capture capture;
  harness.queue().sync([&] {
    harness.builder().device()->timeTransferSetPulse([](gnss::Result, gnss::TimeTransferData) {},
                                                     [](gnss::Result) {}, [](gnss::Result) {});
  });
  ASSERT_TRUE(harness.waitUntil([](const EngineHarness::Record& r) { return r.clockUpdates == 1; }));
  bool set = false;
  GnssHal::TimeTransferPulseMark mark{1, 1};
  harness.queue().sync([&] { mark = harness.builder().timeMarkFromGpio(&set); });
  EXPECT_TRUE(set);
  EXPECT_EQ(mark.beforeAbsTicks, 0u);
  EXPECT_EQ(mark.afterAbsTicks, 0u);
  EXPECT_TRUE(capture.contains("#tt,badGpioData,5000,0"));
}

TEST(SimulatedEngineTest, ControlPlaneSequenceReachesTheDaemonAsIndications) {
  EngineHarness harness(kQuilloSerial,
                        {{"emergency", {{"cplane", {{"measurementReport", true}, {"ftAssistanceNetworkType", 7}}}}}});
  ASSERT_EQ(harness.build(), gnss::kSuccess);
  gnss::Emergency::Cplane::PositionRequest request;
  request.session_id = 9;
  harness.queue().sync([&] {
    harness.builder().device()->startEmergencyPosition(request, gnss::Emergency::Cplane::Context{},
                                                       [](gnss::Result) {});
  });
  ASSERT_TRUE(harness.waitUntil([](const EngineHarness::Record& r) {
    for (const auto& i : r.indications) {
      if (i.type() == Indication::EMERG_SUMMARY_REPORT) return true;
    }
    return false;
  }));
  EXPECT_EQ(harness.countIndications(Indication::EMERG_ASSISTANCE_NEEDED_REPORT), 1u);
  EXPECT_EQ(harness.countIndications(Indication::EMERG_POSITION_REPORT), 1u);
  EXPECT_EQ(harness.countIndications(Indication::EMERG_MEASUREMENT_REPORT), 1u);
  ASSERT_EQ(harness.countIndications(Indication::EMERG_FT_ASSISTANCE_NEEDED_REPORT), 1u);
  for (const auto& i : harness.record().indications) {
    if (i.type() == Indication::EMERG_FT_ASSISTANCE_NEEDED_REPORT) {
      EXPECT_EQ(i.cell_ft_assistance_request().network_type(),
                proto::gnss::Emergency::ClsNetworkType_PROTOBUF_DEFAULT);
    }
    if (i.type() == Indication::EMERG_SUMMARY_REPORT) {
      EXPECT_EQ(i.summary_report().session_id(), 9u);
    }
  }
  EXPECT_EQ(harness.find("callback", "cplanePosition")["args"]["returned"], "kSuccess");
}

TEST(SimulatedEngineTest, SuplSequenceConnectsToALocalTlsServerThroughTheConnectionManager) {
  auto authority = TestCertificate::authority("orbitd test SUPL CA");
  auto certificate = TestCertificate::server(*authority, {"localhost"}, {"127.0.0.1"});
  TlsTestServer server(TlsTestServer::Mode::kEcho, certificate);
  EngineHarness harness(kTarnik2, {{"emergency",
                                    {{"supl",
                                      {{"server", "127.0.0.1"},
                                       {"port", server.port()},
                                       {"request", "00112233"},
                                       {"wlanNeeded", true}}}}}});
  ASSERT_EQ(harness.build(), gnss::kSuccess);
  platform::log::Capture capture;
  harness.builder().setSuplContext(false, authority->der());
  harness.builder().setSuplAccountId("account");
  harness.queue().sync([&] {
    harness.builder().device()->setSuplInitWithoutContext({0x01, 0x02}, [](gnss::Result) {});
  });
  json read = harness.waitFor("hal", "supl.read");
  ASSERT_FALSE(read.is_null());
  EXPECT_EQ(read["args"]["bytes"], "00112233");
  EXPECT_EQ(harness.find("hal", "supl.connect")["args"]["returns"], -2);
  // The close follows the read on the engine's thread.
  EXPECT_EQ(harness.waitFor("hal", "supl.close")["args"]["returns"], -2);
  EXPECT_EQ(server.accepted(), 1);

  // Connection statuses and the engine's session statuses reach the client.
  ASSERT_TRUE(harness.waitUntil([](const EngineHarness::Record& r) {
    for (const auto& i : r.indications) {
      if (i.type() == Indication::EMERG_SUMMARY_REPORT) return true;
    }
    return false;
  }));
  std::vector<int> statuses;
  for (const auto& i : harness.record().indications) {
    if (i.type() == Indication::EMERG_SUPL_SESSION_STATUS_REPORT) statuses.push_back(i.supl_session_status().status());
  }
  // Wire numbers: engine status + 1.
  auto wire = [](gnss::Emergency::Supl::Status s) { return static_cast<int>(s) + 1; };
  using gnss::Emergency::Supl::Status;
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), wire(Status::kSuplInitAccepted)), statuses.end());
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), wire(Status::kConnSuccess)), statuses.end());
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), wire(Status::kConnClose)), statuses.end());
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), wire(Status::kSuplEndReceived)), statuses.end());
  EXPECT_EQ(harness.countIndications(Indication::EMERG_SUPL_LOCATION_ID_NEEDED_REPORT), 1u);
  ASSERT_EQ(harness.countIndications(Indication::EMERG_SUPL_WLAN_MEAS_NEEDED_REPORT), 1u);
  // Of the engine's session statuses only the end of the exchange restarts the engine log.
  EXPECT_EQ(capture.count("#gdm,#nilr,#supl Supl End Flush VendorLogger"), 1u);
  EXPECT_TRUE(capture.contains("#gdm,#nilr,#supl,suplCertCb"));
}

TEST(SimulatedEngineTest, ExtensionsReachTheDaemonThroughTheBuildsFunctionObjects) {
  {
    SCOPED_TRACE("Quillo LTL requests with EnableXocalRequests false");
    EngineHarness harness(kQuilloSerial, fastEpochs({{"extensions", {{"ltlRequest", 1}}}}));
    harness.settings().set("EnableXocalRequests", platform::Value(false));
    ASSERT_EQ(harness.build(), gnss::kSuccess);
    ASSERT_EQ(startSession(harness), gnss::kSuccess);
    ASSERT_FALSE(harness.waitFor("callback", "pvtm", [](const json& a) { return a["epoch"] == 3; }).is_null());
    EXPECT_FALSE(harness.find("hal", "extensions.requestLtlInfo").is_null());
    EXPECT_EQ(harness.countIndications(Indication::LTL_INFO_REQUEST), 0u);
    EXPECT_FALSE(harness.builder().hasLtlInfoAnswer());
  }
  {
    SCOPED_TRACE("Quillo stacked LTL requests");
    EngineHarness harness(kQuilloSerial, fastEpochs({{"extensions", {{"ltlRequest", 0}}}}));
    harness.settings().set("EnableXocalRequests", platform::Value(true));
    ASSERT_EQ(harness.build(), gnss::kSuccess);
    platform::log::Capture capture;
    ASSERT_EQ(startSession(harness), gnss::kSuccess);
    ASSERT_EQ(stopSession(harness), gnss::kSuccess);
    ASSERT_EQ(startSession(harness), gnss::kSuccess);
    // The stacked line comes before the second request's indication.
    ASSERT_TRUE(harness.waitUntil([](const EngineHarness::Record& r) {
      return std::count_if(r.indications.begin(), r.indications.end(), [](const Indication& i) {
               return i.type() == Indication::LTL_INFO_REQUEST;
             }) == 2;
    }));
    EXPECT_EQ(harness.countIndications(Indication::LTL_INFO_REQUEST), 2u);
    EXPECT_EQ(capture.count("#gdm,#ltl,detected stacked LtlInfoRequests"), 1u);
  }
  {
    SCOPED_TRACE("Quillo LTL request");
    EngineHarness harness(kQuilloSerial, fastEpochs({{"extensions", {{"ltlRequest", 1}}}}));
    harness.settings().set("EnableXocalRequests", platform::Value(true));
    ASSERT_EQ(harness.build(), gnss::kSuccess);
    ASSERT_EQ(startSession(harness), gnss::kSuccess);
    ASSERT_TRUE(harness.waitUntil([](const EngineHarness::Record& r) {
      return !r.indications.empty() && r.indications.back().type() == Indication::LTL_INFO_REQUEST;
    }));
    EXPECT_EQ(harness.record().indications.back().ltl_info_request().info_type(),
              proto::orbitd::LtlInfoType_kLtlRefitted);
    OrbitdEngineBuilder::LtlInfoAnswer answer = harness.builder().takeLtlInfoAnswer();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(harness.builder().hasLtlInfoAnswer());
    GnssHal::ExtensionsQuillo::LtlInfo info;
    info.success = true;
    info.info_type = 1;
    answer(info);
    EXPECT_FALSE(harness.waitFor("callback", "ltlInfo", [](const json& a) { return a["success"] == true; })
                     .is_null());
  }
  {
    SCOPED_TRACE("Tarnik recovery statistics and CNTIN");
    EngineHarness harness(kTarnik2, fastEpochs({{"extensions", {{"recoveryStatistics", true}, {"cntin", true}}}}));
    ASSERT_EQ(harness.build(), gnss::kSuccess);
    ASSERT_EQ(startSession(harness), gnss::kSuccess);
    ASSERT_TRUE(harness.waitUntil([](const EngineHarness::Record& r) {
      bool statistics = false, cntin = false;
      for (const auto& i : r.indications) {
        statistics |= i.type() == Indication::RECOVERY_STATISTICS;
        cntin |= i.type() == Indication::CNTIN_CLOCK_CONTROL && i.cntin_clock_control().enable_cntin_clock();
      }
      return statistics && cntin;
    }));
    OrbitdEngineBuilder::CntinStatusAnswer answer = harness.builder().cntinStatusAnswer();
    ASSERT_TRUE(answer);
    answer(GnssHal::ExtensionsTarnik::CntinStatus::kEnabled);
    EXPECT_FALSE(harness.waitFor("callback", "cntinStatus", [](const json& a) { return a["status"] == 1; })
                     .is_null());
  }
}

TEST(SimulatedEngineTest, OperationsAnswerWithTheScenariosResultsAndFaults) {
  EngineHarness harness(kTarnik2, {{"operations",
                                    {{"reset", {{"result", "kInUse"}}},
                                     {"clear", {{"calls", 2}}},
                                     {"setConfigDutyCycling", {{"calls", 0}}}}}});
  ASSERT_EQ(harness.build(), gnss::kSuccess);
  std::mutex mutex;
  std::vector<std::pair<std::string, gnss::Result>> answers;
  auto collect = [&](std::string name) {
    return [&, name](gnss::Result r) {
      std::lock_guard<std::mutex> lock(mutex);
      answers.emplace_back(name, r);
    };
  };
  harness.queue().sync([&] {
    gnss::Device& device = *harness.builder().device();
    device.reset(collect("reset"));
    device.clear(collect("clear"));
    device.setConfigDutyCycling(true, collect("duty"));
    device.deleteGnssData(0x5, collect("delete"));
  });
  ASSERT_FALSE(harness.waitFor("callback", "deleteGnssData").is_null());
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<std::pair<std::string, gnss::Result>> expected = {
      {"reset", gnss::kInUse}, {"clear", gnss::kSuccess}, {"clear", gnss::kSuccess}, {"delete", gnss::kSuccess}};
  EXPECT_EQ(answers, expected);
  EXPECT_EQ(harness.find("call", "deleteGnssData")["args"]["deletionFlags"], 5);
  EXPECT_EQ(harness.find("callback", "setConfigDutyCycling")["args"]["dropped"], true);
}

TEST(SimulatedEngineTest, StopThatNeverCompletesReleasesABlockingWaitAsAborted) {
  EngineHarness harness(kTarnik2, {{"operations", {{"stop", {{"completedCalls", 0}}}}}});
  ASSERT_EQ(harness.build(), gnss::kSuccess);
  ASSERT_EQ(startSession(harness), gnss::kSuccess);
  OrbitdResultWaiter stopped("stopBlocking");
  harness.queue().sync([&] { harness.builder().device()->stop([](gnss::Result) {}, stopped.completion()); });
  EXPECT_EQ(stopped.wait(), gnss::kAborted);
  EXPECT_EQ(harness.find("callback", "stop", [](const json& a) { return a["which"] == "onCompleted"; })["args"]
                ["dropped"],
            true);
}

TEST(SimulatedEngineTest, LibraryExportsOnlyTheEngineEntryPoints) {
  const std::string command = "nm -D --defined-only " + EngineHarness::simulatorPath().string() + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> symbols;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    // "<address> <type> <name>": code and data symbols only.
    std::istringstream fields(text);
    std::string address, type, name;
    if (fields >> address >> type >> name && (type == "T" || type == "D" || type == "B" || type == "W")) {
      symbols.push_back(name);
    }
  }
  if (::pclose(pipe) != 0 && symbols.empty()) GTEST_SKIP() << "nm is not available";
  std::sort(symbols.begin(), symbols.end());
  EXPECT_EQ(symbols, (std::vector<std::string>{"getGnssDeviceVersion", "getVersionString", "newGnssDevice"}));
}

// On the PCIe hardware the transport comes from the link and the time mark
// from the transport's strobe.
class PcieEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    harness.makers().pcie = [this](GnssHal::CommPcie::ExitCallback exit, GnssHal::CommPcie::TimeMarkCallback mark) {
      auto pcie = std::make_unique<GnssHal::CommPcie>(std::move(exit), std::move(mark), link,
                                                      &harness.settings().platform());
      pcie->setSleeperForTesting([this](uint64_t ns) { clock->sleep(ns); });
      return pcie;
    };
  }

  platform::clock::ScopedManualClock clock;
  EngineHarness harness{31};
  std::shared_ptr<FakeBasebandLink> link = std::make_shared<FakeBasebandLink>();
};

TEST_F(PcieEngineTest, BuildOpensTheLinkAndThePulseComesFromItsStrobe) {
  link->measurement.startAbsTicks = 100;
  link->measurement.widthAbsTicks = 20;
  ASSERT_EQ(harness.build(), gnss::kSuccess);
  EXPECT_EQ(link->creates.size(), 1u);
  json services = harness.find("hal", "services")["args"];
  EXPECT_EQ(services["gpio"], false);
  EXPECT_EQ(services["comm"], true);
  EXPECT_EQ(services["extensionsFamily"], "quillo");
  EXPECT_TRUE(harness.record().hardwareResets.empty());

  harness.queue().sync([&] {
    harness.builder().device()->timeTransferSetPulse([](gnss::Result, gnss::TimeTransferData) {},
                                                     [](gnss::Result) {}, [](gnss::Result) {});
  });
  ASSERT_TRUE(harness.waitUntil([](const EngineHarness::Record& r) { return r.clockUpdates == 1; }));
  EXPECT_EQ(harness.waitFor("hal", "pulseTimeMarkStrobe")["args"]["through"], "comm");
  EXPECT_EQ(harness.strobes(), 0);
}

TEST_F(PcieEngineTest, LinkThatDoesNotOpenAsksForAHardwareResetAndTheBuildGoesOn) {
  link->onCreate = [](const GnssHal::BasebandLink::Parameters&) { return false; };
  platform::log::Capture capture;
  ASSERT_EQ(harness.build(), gnss::kSuccess);
  EXPECT_TRUE(capture.contains("#gdm,#pcie,#bbReset,cannot open pcie"));
  std::vector<OrbitdExceptionInfo> resets = harness.record().hardwareResets;
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(resets[0].type, OrbitdExceptionInfo::kExceptionOpenComm);
  EXPECT_EQ(resets[0].payload, OrbitdExceptionInfo::kNoPayload);
  EXPECT_EQ(resets[0].detail, "");
  EXPECT_EQ(resets[0].reportSubtype, "OpenPcie");
}

TEST(SimulatedEngineTest, TrackAndTimeStartFromTheInjectedAssistance) {
  EngineHarness harness(kTarnik2, fastEpochs({{"epochs", {{"count", 1}}}}));
  ASSERT_EQ(harness.build(), gnss::kSuccess);
  const uint64_t injectedGpsNs = 1400000000ull * 1000000000ull;
  harness.queue().sync([&] {
    gnss::Device& device = *harness.builder().device();
    device.injectAssistancePosition(true, 75, 0, 1, gnss::AssistancePositionAux{}, [](gnss::Result) {}, 48.5, 2.25,
                                    120.0, 10, 20, 15, 30);
    device.injectAssistanceTime(injectedGpsNs, 1000, platform::clock::continuousNs(), [](gnss::Result) {});
  });
  // The fix sees both; a later epoch would have moved on by its own time only.
  std::promise<std::pair<double, uint64_t>> first;
  bool once = false;
  harness.queue().sync([&] {
    harness.builder().device()->setPvtmReport(
        true, false, false, false, false, false,
        [&](std::unique_ptr<gnss::Fix> fix, std::unique_ptr<gnss::MeasurementReport>, std::vector<gnss::SvInfo>&&,
            std::vector<gnss::ReceiverBandCorrections>&&, std::unique_ptr<gnss::TimeConversionInfo>,
            std::unique_ptr<gnss::KlobucharModelParameters>) {
          if (!once && fix) {
            once = true;
            first.set_value({fix->latitude, fix->gpsNanoseconds});
          }
        },
        [](gnss::Result) {});
  });
  ASSERT_EQ(startSession(harness), gnss::kSuccess);
  auto [latitude, gpsNs] = first.get_future().get();
  EXPECT_DOUBLE_EQ(latitude, 48.5);
  EXPECT_GE(gpsNs, injectedGpsNs);
  EXPECT_LT(gpsNs, injectedGpsNs + 20ull * 1000000000ull);
  EXPECT_EQ(harness.find("call", "injectAssistancePosition")["args"]["aux"], "0000000000000000");
}

TEST(SimulatedEngineTest, EpochsWithoutFixesAndDecodedFilesFollowTheScenario) {
  EngineHarness harness(kTarnik2, fastEpochs({{"epochs", {{"fixes", false}}},
                                              {"assistanceFile", {{"integrity", false}}}}));
  ASSERT_EQ(harness.build(), gnss::kSuccess);
  ASSERT_EQ(startSession(harness), gnss::kSuccess);
  ASSERT_TRUE(harness.waitUntil([](const EngineHarness::Record& r) { return r.epochs.size() >= 3; }));
  for (const auto& epoch : harness.record().epochs) EXPECT_FALSE(epoch.fix);

  std::promise<gnss::DecodedExtendedEphemeris> decoded;
  std::promise<gnss::DecodedRti> rti;
  harness.queue().sync([&] {
    gnss::Device& device = *harness.builder().device();
    device.injectAssistanceFile({1, 2, 3}, 3, [&](gnss::DecodedExtendedEphemeris&& d) { decoded.set_value(d); },
                                [](gnss::Result) {});
    device.injectRtiFile({4, 5}, [&](gnss::DecodedRti&& d) { rti.set_value(d); }, [](gnss::Result) {});
  });
  gnss::DecodedExtendedEphemeris file = decoded.get_future().get();
  EXPECT_EQ(file.type, 3);
  EXPECT_FALSE(file.isDataIntegrityValid);
  EXPECT_GT(file.dataEndGpsSeconds, file.dataStartGpsSeconds);
  EXPECT_TRUE(rti.get_future().get().isDataIntegrityValid);
}
