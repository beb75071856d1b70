// The real daemon under a long stream of random requests while the
// simulated engine emits epochs: every request is answered exactly once
// across reconnects, the daemon stays up and its memory stays flat.

#include <google/protobuf/descriptor.h>

#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orbitd/Tests/DaemonHarness.h"
#include "orbitd/Tests/OrbitdTestClient.h"
#include "orbitd/Tests/ProtoReflection.h"

using nlohmann::json;
using proto::orbitd::Request;

namespace {

// Resident memory of a process in KiB, from /proc (0 when unreadable).
long residentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// Every listed type except those that end the process by design (a second
// BUILD_DEVICE, EXIT, FORCE_CLEAR_ALL_NV) or stop the engine for good
// (TERMINATION_IMMINENT).
std::vector<Request::Type> soakTypes() {
  const std::set<Request::Type> excluded{Request::BUILD_DEVICE, Request::EXIT, Request::FORCE_CLEAR_ALL_NV,
                                         Request::TERMINATION_IMMINENT};
  std::vector<Request::Type> types;
  const auto* descriptor = Request::Type_descriptor();
  for (int i = 0; i < descriptor->value_count(); ++i) {
    const auto type = static_cast<Request::Type>(descriptor->value(i)->number());
    if (!excluded.count(type)) types.push_back(type);
  }
  return types;
}

// A request of `type` whose payload fields are random but well formed: all
// of them set from the seed, or (one time in five) none.
Request randomRequest(Request::Type type, std::mt19937& random) {
  Request request;
  if (random() % 5 != 0) {
    uint32_t seed = static_cast<uint32_t>(random());
    orbitd::test::fillAllFields(&request, seed, 4);
  }
  request.set_type(type);
  return request;
}

}  // namespace

TEST(SoakTest, RandomRequestsAcrossReconnectsAreAnsweredOnceWithFlatMemory) {
  constexpr int kRequests = 3000;
  // The position watchdog would end a session whose random report settings
  // stop the fixes; it is not what this test is about.
  DaemonHarness daemon(1, json{{"PvtmTimeOut", 3600}},
                       json{{"epochs", {{"rateHz", 200}}}, {"power", {{"everyEpochs", 5}}}});
  // A small allocator quarantine, so that freed memory does not read as growth.
  daemon.addEnvironment("ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=8");
  daemon.addEnvironment("LUMARO_LOG_DEBUG=0");
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  ::setenv("LUMARO_ROOT", daemon.root().path().c_str(), 1);

  auto client = std::make_unique<OrbitdTestClient>();
  std::map<int, int> sent;
  auto sendCounted = [&](const Request& request) {
    ++sent[request.type()];
    client->send(request);
  };
  auto answered = [&](const OrbitdTestClient::Tally& t) { return t.responses == sent; };

  sendCounted(OrbitdTestClient::request(Request::BUILD_DEVICE));
  Request report = OrbitdTestClient::request(Request::SET_PVTM_REPORT);
  report.mutable_set_pvtm_report()->set_report_pvt(true);
  report.mutable_set_pvtm_report()->set_report_measurement(true);
  report.mutable_set_pvtm_report()->set_report_sv_info(true);
  sendCounted(report);
  sendCounted(OrbitdTestClient::request(Request::START));
  ASSERT_TRUE(client->waitUntil([&](const auto& t) {
    return answered(t) && t.indications.count(proto::orbitd::Indication::PVTM) > 0;
  })) << daemon.log().substr(0, 4000);

  std::mt19937 random(20261221);
  const std::vector<Request::Type> types = soakTypes();
  std::map<int, int> answeredSoFar;  // responses of the clients already closed
  std::vector<long> rss;
  int total = 0, reconnects = 0, epochs = 0;
  while (total < kRequests) {
    const int batch = 50 + static_cast<int>(random() % 200);
    // Each batch opens with a start, so that epochs flow for most of it.
    sendCounted(OrbitdTestClient::request(Request::START));
    for (int i = 0; i < batch && total < kRequests; ++i, ++total)
      sendCounted(randomRequest(types[random() % types.size()], random));
    // Each request once: the tally of this connection plus the earlier ones
    // must reach what was sent, and go no further.
    const bool done = client->waitUntil([&](const OrbitdTestClient::Tally& t) {
      std::map<int, int> all = answeredSoFar;
      for (const auto& [type, n] : t.responses) all[type] += n;
      return all == sent || t.ended;
    }, 60);
    ASSERT_TRUE(done) << "after " << total << " requests";
    ASSERT_TRUE(daemon.daemonRunning()) << daemon.log().substr(daemon.log().size() > 4000 ? daemon.log().size() - 4000 : 0);
    const OrbitdTestClient::Tally tally = client->tally();
    ASSERT_FALSE(tally.ended) << "the daemon dropped its client after " << total << " requests";
    epochs += tally.indications.count(proto::orbitd::Indication::PVTM) ? tally.indications.at(proto::orbitd::Indication::PVTM) : 0;
    rss.push_back(residentKb(daemon.daemonPid()));

    // A reconnect: the new client replaces the old one, which then leaves.
    for (const auto& [type, n] : tally.responses) answeredSoFar[type] += n;
    auto next = std::make_unique<OrbitdTestClient>();
    ASSERT_TRUE(next->waitUntil([](const auto& t) { return t.indications.count(proto::orbitd::Indication::STATUS) > 0; }));
    client->close();
    client = std::move(next);
    ++reconnects;
  }
  // A last look: nothing arrived late for requests already answered.
  client->waitUntil([](const auto&) { return false; }, 0.5);
  std::map<int, int> all = answeredSoFar;
  for (const auto& [type, n] : client->tally().responses) all[type] += n;
  EXPECT_EQ(all, sent);
  EXPECT_GT(reconnects, 5);
  EXPECT_GT(epochs, 0);
  EXPECT_TRUE(daemon.daemonRunning());

  // Memory: after the first quarter (warm caches, full logs) the resident
  // size may wander, not climb. Generous: sanitizer builds keep shadow and
  // quarantine memory.
  ASSERT_GE(rss.size(), 4u);
  const long warm = rss[rss.size() / 4];
  const long last = rss.back();
  EXPECT_LT(last - warm, 24 * 1024) << "resident KiB at checkpoints: warm " << warm << ", last " << last;
  std::string line;
  for (long kb : rss) line += std::to_string(kb / 1024) + " ";
  std::cout << "[soak] " << total << " requests, " << reconnects << " reconnects, " << epochs
            << " PVTM indications; resident MiB at checkpoints: " << line << std::endl;
}
