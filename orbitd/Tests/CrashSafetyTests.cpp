// The non-volatile store survives the daemon's sudden death: orbitd is
// killed with SIGKILL at random moments of sessions whose stops flush the
// store, and after each kill the store file loads the old or the new
// content, never a damaged or an empty one.

#include <signal.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orbitd/Tests/DaemonHarness.h"
#include "orbitd/Tests/OrbitdTestClient.h"

using nlohmann::json;
using proto::orbitd::Request;

namespace {

// What item 2 of a copy of the store holds, read by the store tool (the
// copy, because the tool writes the store back when it ends).
std::string recallPermanent(const std::filesystem::path& store, const std::filesystem::path& scratch) {
  namespace fs = std::filesystem;
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  for (const char* suffix : {"", ".bak"}) {
    const fs::path from = store.string() + suffix;
    if (fs::exists(from)) fs::copy_file(from, scratch / ("store.bin" + std::string(suffix)));
  }
  const fs::path out = scratch / "recall.txt";
  const std::string command = (DaemonHarness::binDir() / "orbitd_nvstore_tool").string() + " " +
                              (scratch / "store.bin").string() + " recall 2 > " + out.string() + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return "<tool failed>";
  std::ifstream in(out);
  std::string value;
  std::getline(in, value);
  return value;
}

}  // namespace

TEST(CrashSafetyTest, StoreLoadsOldOrNewContentAfterSigkillDuringFlushingSessions) {
  constexpr int kRounds = 10;
  DaemonHarness daemon(1, json{{"PvtmTimeOut", 3600}}, json{{"epochs", {{"rateHz", 500}}}, {"power", {{"everyEpochs", 0}}}});
  daemon.addEnvironment("LUMARO_LOG_DEBUG=0");
  ::setenv("LUMARO_ROOT", daemon.root().path().c_str(), 1);
  const std::filesystem::path store = daemon.root() / "var/db/orbitd/gps_nvstore.bin";
  std::mt19937 random(1221);

  std::string loaded;  // item 2 as the last restart found it ("" before any flush)
  size_t traceSeen = 0;
  int flushesCut = 0, flushesDone = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::filesystem::remove(daemon.socketPath());
    daemon.startDaemon();
    ASSERT_TRUE(daemon.waitForSocket());
    {
      OrbitdTestClient client;
      client.send(OrbitdTestClient::request(Request::BUILD_DEVICE));
      Request report = OrbitdTestClient::request(Request::SET_PVTM_REPORT);
      report.mutable_set_pvtm_report()->set_report_pvt(true);
      client.send(report);
      ASSERT_TRUE(client.waitUntil([](const auto& t) { return t.totalResponses >= 2; }));
      // Sessions back to back; every stop's completion flushes the store.
      for (int i = 0; i < 400; ++i) {
        client.send(OrbitdTestClient::request(Request::START));
        client.send(OrbitdTestClient::request(Request::STOP));
      }
      // Killed at a random point once this round's sessions have flushed
      // the store at least once (a loaded machine may take long to get there).
      ASSERT_TRUE(DaemonHarness::waitFor([&] {
        const std::vector<json> sofar = daemon.trace();
        for (size_t i = traceSeen; i < sofar.size(); ++i)
          if (sofar[i].is_object() && sofar[i].value("name", "") == "nvStorage.flushPermanent") return true;
        return false;
      }, 120));
      std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 300));
      daemon.signalDaemon(SIGKILL);
      ASSERT_TRUE(daemon.waitDaemonExit());
    }

    // What the engine stored before each flush, and which flushes ended,
    // since the last round.
    const std::vector<json> trace = daemon.trace();
    std::vector<std::string> candidates{loaded};  // the old content
    bool cut = false;
    for (size_t i = traceSeen; i < trace.size(); ++i) {
      if (!trace[i].is_object()) continue;  // a line the kill cut short
      const std::string name = trace[i].value("name", "");
      if (name == "nvStorage.storePermanent") {
        candidates.push_back(trace[i]["args"].value("bytes", ""));
        cut = true;
      } else if (name == "nvStorage.flushPermanent") {
        // This flush ended: nothing before it may come back.
        candidates.erase(candidates.begin(), candidates.end() - 1);
        cut = false;
        ++flushesDone;
      }
    }
    traceSeen = trace.size();
    flushesCut += cut ? 1 : 0;

    const std::string now = recallPermanent(store, daemon.root() / "scratch");
    EXPECT_NE(std::find(candidates.begin(), candidates.end(), now), candidates.end())
        << "loaded \"" << now << "\", expected the last flushed content \"" << candidates.front() << "\""
        << (candidates.size() > 1 ? " or the one being flushed \"" + candidates.back() + "\"" : "");
    loaded = now;
  }
  EXPECT_GE(flushesDone, kRounds) << "the sessions must flush the store";
  EXPECT_FALSE(loaded.empty());
  std::cout << "[crash] " << kRounds << " kills, " << flushesDone << " completed flushes, " << flushesCut
            << " kills with a flush under way" << std::endl;
}
