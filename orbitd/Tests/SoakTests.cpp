// The real daemon under a long stream of random requests while the
// simulated engine emits epochs: every request is answered exactly once
// across reconnects, the daemon stays up and its memory stays flat. Then
// as an attacker would try it: envelopes with null, wrongly typed, huge and
// deep values, and clients that send garbage or cut frames or leave early.

#include <google/protobuf/descriptor.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orbitd/Tests/DaemonHarness.h"
#include "orbitd/Tests/OrbitdTestClient.h"
#include "orbitd/Tests/ProtoReflection.h"
#include "platform/core/ValueCodec.h"
#include "platform/ipc/Frame.h"

using nlohmann::json;
using platform::Value;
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

namespace {

// An array nested `depth` deep around an empty one.
Value deepArray(int depth) {
  Value value{platform::Array{}};
  for (int i = 0; i < depth; ++i) {
    platform::Array outer;
    outer.push_back(std::move(value));
    value = Value(std::move(outer));
  }
  return value;
}

// As deep as the IPC layer carries.
constexpr int kCarriedDepth = 100;

// Request bytes nesting unknown groups `depth` deep: a parser must refuse
// them without recursing without bound.
std::string deepGroups(int depth) {
  std::string bytes;
  for (int i = 0; i < depth; ++i) bytes += "\xc3\x3e";  // field 1000, start group
  for (int i = 0; i < depth; ++i) bytes += "\xc4\x3e";  // field 1000, end group
  return bytes;
}

platform::ipc::Message envelope(Value request, Value timeNs = Value(uint64_t{1})) {
  platform::ipc::Message message;
  message.set("orbitdRequest", std::move(request));
  message.set("requestNumber", Value(uint64_t{1}));
  message.set("timeNs", std::move(timeNs));
  return message;
}

Value requestData(const Request& request) { return Value::ofData(request.SerializeAsString()); }

}  // namespace

// Envelopes with null, wrongly typed, huge and deep values, and request
// bytes from the generator made huge or deep: each is refused or answered,
// and the daemon goes on serving the same client.
TEST(AdversarialTest, MalformedEnvelopesAreRefusedAndTheClientIsStillServed) {
  DaemonHarness daemon(1, json{{"PvtmTimeOut", 3600}}, json{{"epochs", {{"rateHz", 20}}}});
  daemon.addEnvironment("LUMARO_LOG_DEBUG=0");
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  ::setenv("LUMARO_ROOT", daemon.root().path().c_str(), 1);
  OrbitdTestClient client;
  client.send(OrbitdTestClient::request(Request::BUILD_DEVICE));
  client.send(OrbitdTestClient::request(Request::START));
  ASSERT_TRUE(client.waitUntil([](const auto& t) { return t.totalResponses == 2; }));

  std::mt19937 random(31);
  auto generated = [&](Request::Type type) {
    Request request;
    uint32_t seed = static_cast<uint32_t>(random());
    orbitd::test::fillAllFields(&request, seed, 4);
    request.set_type(type);
    return request;
  };
  // 0xff bytes never parse as a request (each begins an endless varint).
  const std::string huge(15u << 20, '\xff');
  struct Case {
    const char* name;
    std::function<platform::ipc::Message()> make;
    // The type of the well-formed request inside, which then gets its
    // response; PROTOBUF_DEFAULT when there is none to answer.
    Request::Type answered = Request::PROTOBUF_DEFAULT;
  };
  const std::vector<Case> cases = {
      {"null request", [] { return envelope(Value()); }},
      {"request as a string", [] { return envelope(Value("PING")); }},
      {"request as a number", [] { return envelope(Value(int64_t{-1})); }},
      {"request as a boolean", [] { return envelope(Value(true)); }},
      {"request as a dictionary", [] { return envelope(Value(platform::Dictionary{{"type", Value(7)}})); }},
      {"request nested deep", [] { return envelope(deepArray(kCarriedDepth)); }},
      {"15 MiB of garbage", [&] { return envelope(Value::ofData(huge)); }},
      {"unknown groups 10000 deep", [] { return envelope(Value::ofData(deepGroups(10000))); }},
      {"generated file request with 15 MiB of file",
       [&] {
         Request request = generated(Request::INJECT_ASSISTANCE_FILE);
         request.mutable_inject_assistance_file()->set_predictions_file(huge);
         return envelope(requestData(request));
       },
       Request::INJECT_ASSISTANCE_FILE},
      {"generated request, time as a string",
       [&] { return envelope(requestData(generated(Request::SET_ASSISTANCE_MOTION_ACTIVITY_CONTEXT)), Value("now")); },
       Request::SET_ASSISTANCE_MOTION_ACTIVITY_CONTEXT},
      {"generated request, time null",
       [&] { return envelope(requestData(generated(Request::INJECT_ASSISTANCE_TIME)), Value()); },
       Request::INJECT_ASSISTANCE_TIME},
      {"generated request, time nested deep",
       [&] { return envelope(requestData(generated(Request::INJECT_ASSISTANCE_POSITION)), deepArray(kCarriedDepth)); },
       Request::INJECT_ASSISTANCE_POSITION},
      {"greeting with a huge string",
       [&] {
         platform::ipc::Message message;
         message.set("connection_ns", Value(huge));
         return message;
       }},
      {"greeting from the far future",
       [] {
         platform::ipc::Message message;
         message.set("connection_ns", Value(UINT64_MAX));
         return message;
       }},
      {"empty dictionary", [] { return platform::ipc::Message(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<int, int> expected = client.tally().responses;
    ++expected[Request::PING];
    if (c.answered != Request::PROTOBUF_DEFAULT) ++expected[c.answered];
    client.sendMessage(c.make());
    client.send(OrbitdTestClient::request(Request::PING));
    ASSERT_TRUE(client.waitUntil([&](const OrbitdTestClient::Tally& t) { return t.ended || t.responses == expected; },
                                 60));
    ASSERT_FALSE(client.tally().ended);
    ASSERT_TRUE(daemon.daemonRunning());
  }
  // Nothing more arrives for the refused ones.
  client.waitUntil([](const auto&) { return false; }, 0.5);
  std::map<int, int> last = client.tally().responses;
  EXPECT_EQ(last[Request::PING], static_cast<int>(cases.size()));
}

namespace {

// A connection to the daemon's socket that writes `bytes` and closes.
bool writeRaw(const std::filesystem::path& socketPath, const std::string& bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  bool written = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  // Give the daemon time to admit the connection before it ends.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::close(fd);
  return written;
}

}  // namespace

// The client going away, cleanly or not, ends the daemon in order (its
// store flushed, status 255, no sanitizer report), also with a request in
// flight, garbage on the wire or a frame cut short.
TEST(AdversarialTest, ClientsThatBreakOffEndTheDaemonInOrder) {
  static const char kGarbage[] = "\xff\xfe garbage \x00\x01 not a frame";
  platform::ipc::Frame frame;
  frame.body = "\x01\x02\x03";
  std::string whole;
  ASSERT_TRUE(platform::ipc::encodeFrame(frame, platform::ipc::kDefaultMaxFrameSize, whole));
  std::string oversized = whole;
  oversized[3] = '\x7f';  // a length far above any frame limit
  // A message nested 10000 deep, deeper than any sender of the IPC layer
  // writes: made by repeating the bytes one more level of nesting adds.
  platform::ipc::Frame deep;
  {
    const std::string flat =
        platform::encodeBinary(Value(platform::Dictionary{{"orbitdRequest", deepArray(0)}})).bytes;
    const std::string nested =
        platform::encodeBinary(Value(platform::Dictionary{{"orbitdRequest", deepArray(1)}})).bytes;
    size_t common = 0;
    while (common < flat.size() && flat[common] == nested[common]) ++common;
    const std::string level = nested.substr(common, nested.size() - flat.size());
    deep.body = flat.substr(0, common);
    for (int i = 0; i < 10000; ++i) deep.body += level;
    deep.body += flat.substr(common);
  }
  std::string deepFrame;
  ASSERT_FALSE(deep.body.empty());
  ASSERT_TRUE(platform::ipc::encodeFrame(deep, platform::ipc::kDefaultMaxFrameSize, deepFrame));
  // Bytes a connection of its own writes before it breaks off; none: the
  // client starts a session and leaves before the answer.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"garbage bytes", std::string(kGarbage, sizeof kGarbage - 1)},
      {"a frame cut short", whole.substr(0, whole.size() - 2)},
      {"a length above the limit", oversized},
      {"a message nested 10000 deep", deepFrame},
      {"a session left before its answer", ""},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    DaemonHarness daemon(1);
    daemon.startDaemon();
    ASSERT_TRUE(daemon.waitForSocket());
    ::setenv("LUMARO_ROOT", daemon.root().path().c_str(), 1);
    {
      OrbitdTestClient client;
      client.send(OrbitdTestClient::request(Request::BUILD_DEVICE));
      ASSERT_TRUE(client.waitUntil([](const auto& t) { return t.totalResponses == 1; }));
      if (bytes.empty()) {
        client.send(OrbitdTestClient::request(Request::START));
      } else {
        // The raw connection replaces this client; then it breaks off.
        ASSERT_TRUE(writeRaw(daemon.socketPath(), bytes));
      }
    }
    const std::optional<int> status = daemon.waitDaemonExit(60);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 255) << *status;
    const std::string log = daemon.log();
    EXPECT_NE(log.find("#gdm,Preparing for termination,reason,client crash"), std::string::npos);
    EXPECT_NE(log.find("NvStore,flushPermanent"), std::string::npos);
  }
}
