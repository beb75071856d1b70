// The real daemon against a local user and bad luck: a service lock file
// another user holds, a FIFO or a link at the store's name, a client that
// floods the device queue with large requests, and the harness's own check
// that the daemon still runs.

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "orbitd/Tests/DaemonHarness.h"
#include "orbitd/Tests/OrbitdTestClient.h"
#include "platform/ipc/testing/OtherUserLock.h"

using nlohmann::json;
using namespace daemon_test;
using proto::orbitd::Request;

namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the engine read of item 1 from the store when it was built.
std::optional<std::string> recalledItemOne(const DaemonHarness& daemon) {
  for (const json& entry : daemon.trace())
    if (entry.is_object() && entry.value("name", "") == "nvStorage.recall") return entry["args"].value("bytes", "");
  return std::nullopt;
}

}  // namespace

TEST(DaemonSafetyTest, RunningCheckFailsForAKilledDaemon) {
  DaemonHarness daemon(1);
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  EXPECT_TRUE(daemon.daemonRunning());
  daemon.signalDaemon(SIGKILL);
  // Not reaped yet, the daemon is a zombie, which kill(pid, 0) still
  // reaches: the check must see it ended all the same.
  EXPECT_TRUE(DaemonHarness::waitFor([&] { return !daemon.daemonRunning(); }));
  // And it left the status for the harness to reap.
  const std::optional<int> status = daemon.waitDaemonExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
}

TEST(DaemonSafetyTest, ServiceStartsAndServesWhileAnotherUserHoldsItsLockFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to hold the lock as another user";
  using platform::ipc::testing::kOtherGid;
  using platform::ipc::testing::kOtherUid;
  struct Case {
    const char* what;
    uid_t owner;
    mode_t mode;
  };
  const std::vector<Case> cases = {
      {"the daemon's lock file of an earlier run, which others could open", 0, 0644},
      {"a lock file of the other user", kOtherUid, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DaemonHarness daemon(1);
    // The other user reaches the runtime directory, as on a device.
    ::chmod(daemon.root().path().c_str(), 0755);
    const std::filesystem::path lock = daemon.socketPath().string() + ".lock";
    std::filesystem::create_directories(lock.parent_path());
    const auto file = daemon.root().write(lock.lexically_relative(daemon.root().path()).string(), "");
    ASSERT_EQ(::chown(file.c_str(), c.owner, c.owner == 0 ? 0 : kOtherGid), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    platform::ipc::testing::OtherUserLock held(lock);
    ASSERT_TRUE(held.held()) << "the other user must hold the lock for this case";

    daemon.startDaemon();
    ASSERT_TRUE(daemon.waitForSocket()) << daemon.log();
    std::filesystem::path out;
    // Answered (without a receiver: kUnavailable), so served.
    daemon.startClient({"--hold", R"({"type":"PING"})"}, out);
    ASSERT_TRUE(DaemonHarness::waitFor([&] { return resultsIn(DaemonHarness::readLines(out)).count("PING") > 0; }))
        << daemon.log();
    EXPECT_TRUE(daemon.daemonRunning());
    // The daemon's own lock: this user's alone.
    struct stat info {};
    ASSERT_EQ(::lstat(lock.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_FALSE(platform::ipc::testing::OtherUserLock(lock).held());
  }
}

namespace {

// The service's lock file as an earlier run made it: this user's, readable
// by others, so a starting daemon replaces it.
void plantOldLock(const DaemonHarness& daemon) {
  const std::filesystem::path lock = daemon.socketPath().string() + ".lock";
  std::filesystem::create_directories(lock.parent_path());
  std::filesystem::remove(lock);
  std::ofstream(lock).close();
  ::chmod(lock.c_str(), 0644);
}

// A line the daemon logs once it has its listener, and the one it logs when
// refused it.
constexpr const char* kServingLine = "#gdm,takeOsTransaction";
constexpr const char* kRefusedLine = "#orbitdClientManager,listener failed";

// Waits until the daemon logging to `log` serves or is refused: true when
// it serves. A daemon that does neither in time fails the test.
bool servesOrIsRefused(const std::filesystem::path& log, bool& decided) {
  decided = DaemonHarness::waitFor([&] {
    const std::string text = readFile(log);
    return text.find(kServingLine) != std::string::npos || text.find(kRefusedLine) != std::string::npos;
  });
  return decided && readFile(log).find(kRefusedLine) == std::string::npos;
}

}  // namespace

TEST(DaemonSafetyTest, DaemonsStartedTogetherAgainstAnOldLockFileNeverServeTogether) {
  DaemonHarness daemon(1);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    plantOldLock(daemon);
    std::vector<std::filesystem::path> logs;
    std::vector<pid_t> pids;
    for (int i = 0; i < 3; ++i) {
      logs.push_back(daemon.root().path() / ("daemon-" + std::to_string(round) + "-" + std::to_string(i) + ".log"));
      pids.push_back(daemon.startOtherDaemon(logs.back()));
    }
    int serving = 0;
    for (int i = 0; i < 3; ++i) {
      bool decided = false;
      if (servesOrIsRefused(logs[i], decided)) {
        ++serving;
      } else {
        ASSERT_TRUE(decided) << readFile(logs[i]);
        EXPECT_EQ(exitCodeOf(daemon.waitOtherDaemon(pids[i])), 255);
        EXPECT_NE(readFile(logs[i]).find("already served"), std::string::npos) << readFile(logs[i]);
      }
    }
    EXPECT_EQ(serving, 1);
    daemon.killOtherDaemons();
  }
}

TEST(DaemonSafetyTest, ADaemonSlowToReplaceAnOldLockFileLeavesTheServiceToTheOneThatServes) {
  DaemonHarness daemon(1);
  plantOldLock(daemon);
  const std::filesystem::path slowLog = daemon.root().path() / "slow.log";
  const std::filesystem::path quickLog = daemon.root().path() / "quick.log";
  // The slow daemon has looked at the old lock and is about to change it
  // when the quick one starts, replaces it and serves.
  const pid_t slow = daemon.startOtherDaemon(
      slowLog, {"LD_PRELOAD=" + (DaemonHarness::libDir() / "liborbitd_test_slow_rename.so").string(),
                "LUMARO_TEST_SLOW_NAME=.lock", "LUMARO_TEST_SLOW_MS=1500",
                "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"});
  ASSERT_TRUE(DaemonHarness::waitFor([&] { return readFile(slowLog).find("replacing") != std::string::npos; }))
      << readFile(slowLog);
  daemon.startOtherDaemon(quickLog);
  bool decided = false;
  ASSERT_TRUE(servesOrIsRefused(quickLog, decided)) << readFile(quickLog);
  // The slow one, acting on what it saw, must not take the service too.
  const std::optional<int> status = daemon.waitOtherDaemon(slow);
  ASSERT_TRUE(status) << "both daemons serve\n" << readFile(slowLog);
  EXPECT_EQ(exitCodeOf(status), 255);
  EXPECT_NE(readFile(slowLog).find("already served"), std::string::npos) << readFile(slowLog);
  EXPECT_EQ(readFile(quickLog).find(kRefusedLine), std::string::npos);
}

TEST(DaemonSafetyTest, DaemonsReplacingAnOldLockFileTogetherLeaveTheLockOfTheOneThatServes) {
  DaemonHarness daemon(1);
  plantOldLock(daemon);
  // Two daemons slow to change the lock's entry (each change 2 s late), the
  // second started a second after the first, have both looked at the old
  // lock when a quick one replaces it and serves. The slow ones' swaps then
  // interleave: each takes out the other's new file or the quick one's lock,
  // and must put back what is not its own.
  const std::vector<std::string> slowly = {
      "LD_PRELOAD=" + (DaemonHarness::libDir() / "liborbitd_test_slow_rename.so").string(),
      "LUMARO_TEST_SLOW_NAME=.lock", "LUMARO_TEST_SLOW_MS=2000",
      "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"};
  const std::filesystem::path root = daemon.root().path();
  std::vector<pid_t> slow;
  for (const char* name : {"slow-1.log", "slow-2.log"}) {
    if (!slow.empty()) std::this_thread::sleep_for(std::chrono::seconds(1));
    slow.push_back(daemon.startOtherDaemon(root / name, slowly));
    ASSERT_TRUE(DaemonHarness::waitFor([&] { return readFile(root / name).find("replacing") != std::string::npos; }))
        << readFile(root / name);
  }
  daemon.startOtherDaemon(root / "quick.log");
  bool decided = false;
  ASSERT_TRUE(servesOrIsRefused(root / "quick.log", decided)) << readFile(root / "quick.log");
  for (size_t i = 0; i < slow.size(); ++i) {
    const std::filesystem::path log = root / ("slow-" + std::to_string(i + 1) + ".log");
    EXPECT_EQ(exitCodeOf(daemon.waitOtherDaemon(slow[i])), 255) << readFile(log);
    EXPECT_NE(readFile(log).find("already served"), std::string::npos) << readFile(log);
  }
  // The quick one's lock is the one at the name: a daemon started now is
  // refused, and nothing is left beside the lock.
  const std::optional<int> late = daemon.waitOtherDaemon(daemon.startOtherDaemon(root / "late.log"));
  EXPECT_EQ(exitCodeOf(late), 255);
  EXPECT_NE(readFile(root / "late.log").find("already served"), std::string::npos) << readFile(root / "late.log");
  for (const auto& entry : std::filesystem::directory_iterator(daemon.socketPath().parent_path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.find(".lock.") == std::string::npos) << name;
  }
  daemon.killOtherDaemons();
}

TEST(DaemonSafetyTest, ADaemonStartedBesideASocketActivatedOneLeavesTheServiceToIt) {
  DaemonHarness daemon(1);
  // The service manager's socket, bound at the service's path.
  std::filesystem::create_directories(daemon.socketPath().parent_path());
  ::chmod(daemon.socketPath().parent_path().c_str(), 0755);
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(socket, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, daemon.socketPath().c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(socket, 16), 0);
  const std::filesystem::path activatedLog = daemon.root().path() / "activated.log";
  const std::filesystem::path otherLog = daemon.root().path() / "other.log";
  const pid_t activated = daemon.startOtherDaemon(activatedLog, {}, socket);
  ::close(socket);
  bool decided = false;
  ASSERT_TRUE(servesOrIsRefused(activatedLog, decided)) << readFile(activatedLog);
  const pid_t other = daemon.startOtherDaemon(otherLog);
  const std::optional<int> status = daemon.waitOtherDaemon(other);
  ASSERT_TRUE(status) << "both daemons serve\n" << readFile(otherLog);
  EXPECT_EQ(exitCodeOf(status), 255);
  EXPECT_NE(readFile(otherLog).find("already served"), std::string::npos) << readFile(otherLog);
  // The activated daemon still serves its socket.
  EXPECT_EQ(readFile(activatedLog).find(kRefusedLine), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_socket(daemon.socketPath()));
  std::vector<json> output;
  EXPECT_EQ(daemon.runClient({R"({"type":"PING"})"}, output), 0);
  EXPECT_EQ(resultsIn(output).count("PING"), 1u) << readFile(activatedLog);
  (void)activated;
}

TEST(DaemonSafetyTest, StoreThatIsAFifoOrALinkIsNoStoreAndNeverBlocksTheDaemon) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path& store, const std::filesystem::path& elsewhere)> plant;
  };
  const std::vector<Case> cases = {
      {"a FIFO at the store's name",
       [](const auto& store, const auto&) { ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0); }},
      {"a link at the store's name to another valid store",
       [](const auto& store, const auto& elsewhere) { std::filesystem::create_symlink(elsewhere, store); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DaemonHarness daemon(1);
    const std::filesystem::path store = daemon.root() / "var/db/orbitd/gps_nvstore.bin";
    // A store file that holds item 1, written by the store tool.
    const std::filesystem::path elsewhere = daemon.root() / "elsewhere/store.bin";
    std::filesystem::create_directories(elsewhere.parent_path());
    const std::string command = (DaemonHarness::binDir() / "orbitd_nvstore_tool").string() + " '" +
                                elsewhere.string() + "' store 1 'another file' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string before = readFile(elsewhere);
    c.plant(store, elsewhere);

    daemon.startDaemon();
    ASSERT_TRUE(daemon.waitForSocket());
    std::filesystem::path out;
    daemon.startClient({"--hold", R"({"type":"BUILD_DEVICE"})", R"({"type":"PING"})"}, out);
    EXPECT_TRUE(DaemonHarness::waitFor([&] { return resultsIn(DaemonHarness::readLines(out)).count("PING") > 0; }))
        << daemon.log();
    EXPECT_EQ(resultsIn(DaemonHarness::readLines(out))["BUILD_DEVICE"], "kSuccess");
    EXPECT_NE(daemon.logPosition("NvStore,readCacheFromFile,Could not read file,"), std::string::npos);
    EXPECT_EQ(recalledItemOne(daemon), std::optional<std::string>(""));
    // The signal is handled, not left behind a blocked device queue.
    daemon.signalDaemon(SIGTERM);
    EXPECT_EQ(exitCodeOf(daemon.waitDaemonExit()), 255);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(store)));
    EXPECT_EQ(readFile(elsewhere), before);
  }
}

namespace {

constexpr size_t kMiB = size_t{1} << 20;

// The bound the README states for a client's requests, with S the largest
// request: the backlog (16 MiB) and the IPC layer's inbox (64 MiB), and 21
// requests' worth of copies in hand around them (the README counts them).
constexpr size_t requestMemoryBound(size_t requestBytes) { return 16 * kMiB + 64 * kMiB + 21 * requestBytes; }

// Floods a daemon whose device queue is blocked with 60 requests of 15 MiB
// (900 MiB), of `type` (RTI files of random data, or assistance files of
// one repeated byte), with `preferences`; then lets the device queue go,
// and checks that the daemon stopped reading meanwhile, answered every
// request in the end, and held no more memory than the stated bound.
void floodWithLargeRequests(const json& preferences, Request::Type type) {
  constexpr int kRequests = 60;
  constexpr size_t kRequestBytes = 15 * kMiB;  // within the IPC layer's 16 MiB frames
  DaemonHarness daemon(1, preferences);
  // The engine's build waits for the gate file, and with it the device
  // queue, so the requests pile up behind it.
  const std::filesystem::path gate = daemon.root() / "gate";
  daemon.root().write("scenario.json", json{{"factory", {{"gate", gate.string()}}}}.dump());
  // Freed memory goes back at once, so resident memory shows what is held.
  daemon.addEnvironment("ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=0");
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  ::setenv("LUMARO_ROOT", daemon.root().path().c_str(), 1);
  OrbitdTestClient client;
  client.send(OrbitdTestClient::request(Request::BUILD_DEVICE));
  ASSERT_TRUE(DaemonHarness::waitFor([&] {
    const auto calls = daemon.engineCalls();
    return std::find(calls.begin(), calls.end(), "newGnssDevice") != calls.end();
  }));
  const long baselineKb = daemon.daemonStatusKb("VmRSS");

  Request inject = OrbitdTestClient::request(type);
  if (type == Request::INJECT_RTI_FILE) {
    // Random: compressors gain nothing and zlib is slow on it.
    std::string random(kRequestBytes, '\0');
    uint64_t state = 0x9e3779b97f4a7c15ull;
    for (char& c : random) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      c = static_cast<char>(state >> 24);
    }
    inject.mutable_inject_rti_file()->set_rti_file(random);
  } else {
    inject.mutable_inject_assistance_file()->set_predictions_file(std::string(kRequestBytes, '\x5a'));
  }
  const std::string bytes = inject.SerializeAsString();
  auto paused = [&] {
    return daemon.logPosition("#orbitdClientManager,request backlog above bound") != std::string::npos;
  };
  // Requests the daemon parsed, BUILD_DEVICE included.
  auto parsed = [&] { return countOf(daemon.log(), "#orbitdClientManager,receivedRequest,"); };
  // Sent as fast as the daemon reads them, each once the client's own
  // queue is short, until the daemon stops reading.
  int sent = 0;
  for (; sent < kRequests && !paused(); ++sent) {
    ASSERT_TRUE(DaemonHarness::waitFor([&] { return client.outgoingBytes() < 8 * kMiB || paused(); }, 120));
    if (paused()) break;
    client.sendBytes(bytes);
  }
  // The daemon has taken what it will take while the device queue waits.
  ASSERT_TRUE(DaemonHarness::waitFor([&] { return paused() || parsed() == static_cast<size_t>(sent) + 1; }, 120));
  EXPECT_LT(sent, kRequests) << "the daemon read every request while its device queue was blocked";

  // Once the device queue moves, the daemon reads again, and every request
  // is answered.
  std::ofstream(gate).put('\n');
  for (; sent < kRequests; ++sent) {
    ASSERT_TRUE(DaemonHarness::waitFor([&] { return client.outgoingBytes() < 8 * kMiB; }, 120)) << sent;
    client.sendBytes(bytes);
  }
  ASSERT_TRUE(client.waitUntil(
      [&](const auto& tally) {
        auto it = tally.responses.find(type);
        return it != tally.responses.end() && it->second == kRequests;
      },
      300))
      << daemon.log().substr(daemon.log().size() > 4000 ? daemon.log().size() - 4000 : 0);
  EXPECT_NE(daemon.logPosition("#orbitdClientManager,request backlog drained"), std::string::npos);

  const long peakMiB = (daemon.daemonStatusKb("VmHWM") - baselineKb) / 1024;
  const size_t boundMiB = requestMemoryBound(kRequestBytes) / kMiB;
  EXPECT_LE(static_cast<size_t>(peakMiB), boundMiB) << "of " << kRequests * kRequestBytes / kMiB << " MiB sent";
  std::cout << "[flood] peak " << peakMiB << " MiB above " << baselineKb / 1024 << " MiB (bound " << boundMiB
            << " MiB) for " << kRequests * kRequestBytes / kMiB << " MiB of requests" << std::endl;
  client.close();
  ::unsetenv("LUMARO_ROOT");
}

}  // namespace

TEST(DaemonSafetyTest, FloodOfLargeRequestsKeepsTheDaemonsMemoryWithinTheBacklogBound) {
  // The default settings: no protocol log, the engine log on lz4.
  floodWithLargeRequests(json::object(), Request::INJECT_ASSISTANCE_FILE);
}

TEST(DaemonSafetyTest, FloodLoggedByTheProtocolLogOnLz4KeepsTheDaemonsMemoryWithinTheBacklogBound) {
  floodWithLargeRequests({{"EnableProtobufBinaryLog", true}}, Request::INJECT_RTI_FILE);
}

TEST(DaemonSafetyTest, FloodLoggedByTheProtocolLogOnZlibKeepsTheDaemonsMemoryWithinTheBacklogBound) {
  // zlib is slow on random data: the log's writer falls behind the device
  // queue, and its copies count in the backlog.
  floodWithLargeRequests({{"EnableProtobufBinaryLog", true}, {"VendorLogLz4", false}, {"VendorLogZlib", true}},
                         Request::INJECT_RTI_FILE);
}

TEST(DaemonSafetyTest, AnExitStillUnderWayAfterItsAnswerIsAnsweredOnce) {
  // Archiving the protocol log, an exit's last step, takes 2 s: the exit the
  // device queue answered is still under way when the receive queue's EXIT
  // backstop has waited its second.
  DaemonHarness daemon(1, json{{"EnableProtobufBinaryLog", true}});
  daemon.addEnvironment("LD_PRELOAD=" + (DaemonHarness::libDir() / "liborbitd_test_slow_rename.so").string());
  daemon.addEnvironment("LUMARO_TEST_SLOW_NAME=proto");
  daemon.addEnvironment("LUMARO_TEST_SLOW_MS=2000");
  daemon.addEnvironment("ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0");
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  ::setenv("LUMARO_ROOT", daemon.root().path().c_str(), 1);
  std::mutex mutex;
  std::vector<int> exitAnswers;
  {
    OrbitdTestClient client(false, [&](const proto::orbitd::Response& response) {
      std::lock_guard lock(mutex);
      if (response.request_type() == Request::EXIT) exitAnswers.push_back(response.result_code());
    });
    Request exit = OrbitdTestClient::request(Request::EXIT);
    exit.mutable_exit_message()->set_reason("client asked");
    client.send(exit);
    EXPECT_EQ(exitCodeOf(daemon.waitDaemonExit()), 255);
    EXPECT_TRUE(client.waitUntil([](const auto& t) { return t.ended; }));
  }
  ::unsetenv("LUMARO_ROOT");
  EXPECT_NE(daemon.logPosition("#gdm,Exiting,reason,client asked"), std::string::npos);
  std::lock_guard lock(mutex);
  ASSERT_EQ(exitAnswers.size(), 1u);
  // The device queue's answer, unless a machine too slow for it to answer
  // within the second had the backstop answer instead.
  const bool backstopAnswered = daemon.logPosition("gdm did not handle EXIT") != std::string::npos;
  EXPECT_EQ(exitAnswers[0], backstopAnswered ? proto::gnss::kAborted : proto::gnss::kSuccess);
}
