// consentd on a requester's device, as a process: what it confirms survives
// a kill and a stop, malformed calls change nothing, hostile sizes stay out
// of its log, and a running extension keeps it from its idle exit.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "consentd/Daemon/ConnectionReceiver.h"
#include "consentd/Daemon/ExtensionManager.h"
#include "consentd/Daemon/RemoteNotificationHandler.h"
#include "consentd/Daemon/RequestStore.h"
#include "consentd/ExtensionHost/AppExtension.h"
#include "consentd/Mercuvo/PVMAccountStore.h"
#include "consentd/Mercuvo/PVMURLSession.h"
#include "consentd/Nodwell/KJResult.h"
#include "consentd/Pushbeam/HBXConnection.h"
#include "consentd/tests/DaemonSupport.h"
#include "consentd/tests/TestSupport.h"
#include "consentd/Mercuvo/UIAgentProtocol.h"
#include "consentd/tools/StandInServer.h"
#include "platform/clock/Clock.h"
#include "platform/core/ValueCodec.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/Listener.h"
#include "platform/ipc/testing/AdversarialClient.h"

namespace consentd::testing {
namespace {

constexpr uint64_t kStoreDSID = 7;

class RequesterDaemonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fLog = fRoot.path() / "consentd.log";
    prepareDeviceRoot(fRoot, fServer);
    writeFile(PVMAccountStore::accountsFilePath(),
              R"({"sondrel": {"wareport": {"DSID": 7, "username": "kid", "authToken": "kid-token"}}})", 0600);
  }
  void TearDown() override { kill(SIGKILL); }

  static void writeFile(const std::filesystem::path& path, const std::string& text, mode_t mode) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::trunc) << text;
    ::chmod(path.c_str(), mode);
  }
  // A store file of `count` live requests "seed-req-<i>" (items
  // "seed-<i>"), and the ones given.
  void seedStore(size_t count, const std::vector<std::pair<std::string, std::string>>& items = {}) {
    const double now = platform::clock::calendarSeconds() + double(platform::clock::kUnixToReferenceSeconds);
    platform::Array entries;
    auto add = [&](const std::string& item, const std::string& request) {
      entries.push_back(platform::Value(
          platform::Dictionary{{"itemIdentifier", item}, {"requestIdentifier", request}, {"timeInterval", now}}));
    };
    for (size_t i = 0; i < count; ++i) add("seed-" + std::to_string(i), "seed-req-" + std::to_string(i));
    for (const auto& [item, request] : items) add(item, request);
    RequestStore store(RequestStore::userApplicationSupportDirectory());
    writeFile(store.filePath(), platform::encodeJson(platform::Value(std::move(entries))).bytes, 0644);
  }
  // Starts the daemon with a fresh log (launching waits for a line of it).
  void launch(const char* sliceMs = "60000", const char* preload = nullptr) {
    std::filesystem::remove(fLog);
    launchDaemon(fRoot.path(), fLog, sliceMs, &fPid, preload);
  }
  // Whether the daemon has ended on its own (it is then reaped).
  bool reaped() {
    if (fPid <= 0 || ::waitpid(fPid, nullptr, WNOHANG) != fPid) return fPid <= 0;
    fPid = -1;
    return true;
  }
  // Ends the daemon with `signal` and gives its wait status.
  int kill(int signal) {
    if (fPid <= 0) return -1;
    ::kill(fPid, signal);
    int status = 0;
    ::waitpid(fPid, &status, 0);
    fPid = -1;
    return status;
  }
  // Calls a method of the daemon from this process, for arguments too large
  // for a command line; the reply's argument, or nullopt when the call
  // failed or has no reply.
  static std::optional<platform::Value> call(const std::string& method, platform::ipc::Arguments arguments) {
    auto connection = platform::ipc::Connection::toService(ConnectionServiceName);
    connection->setRemoteInterface(connectionProtocolInterface());
    connection->resume();
    std::optional<platform::Value> reply;
    auto proxy = connection->synchronousRemoteObjectProxy();
    proxy.call(method, std::move(arguments), [&](const platform::ipc::Arguments& values) {
      reply = values.empty() ? platform::Value() : values[0].value();
    });
    connection->cancel();
    return reply;
  }
  // Scripts the post of request `requestIdentifier` for item `item` and
  // makes it; the reply's error, or null.
  std::optional<platform::Value> post(const std::string& requestIdentifier, uint64_t item) {
    const std::string path = "/ask-" + requestIdentifier;
    fServer.script(path, standin::Reply{200, R"({"requestId": ")" + requestIdentifier +
                                                 R"(", "salableVelmId": )" + std::to_string(item) + "}"});
    return call("addRequestWithURL:account:completion:",
                {platform::Value(fServer.baseURL() + path), platform::Value(platform::Dictionary{{"DSID", kStoreDSID}})});
  }
  // Delivers a push on the store topic as the push broker does, from this
  // process (the broker's connection stays open until the test ends).
  void pushToStoreTopic(platform::Dictionary userInfo) {
    auto broker = platform::ipc::Connection::toService(kNamedDelegatePort);
    broker->setEventHandler([](const platform::ipc::Event&) {});
    broker->resume();
    platform::ipc::Message push;
    push.set("topic", platform::Value(kStoreTopic));
    push.set("userInfo", platform::Value(std::move(userInfo)));
    ASSERT_TRUE(broker->send(std::move(push)));
    fBrokers.push_back(broker);
  }
  // The server's answer to an approved request for item 555, and the app's
  // extension: a shell `script` run with `argument`.
  void prepareApproval(const std::string& script, const std::filesystem::path& argument) {
    fServer.script("/getRequestInfo", standin::Reply{200, R"({"requestInfo": {
        "velmId": 555, "approvalString": "Mum said yes.", "approverFirstName": "Mum",
        "buyParams": "price=0&salableVelmId=555", "productType": "app",
        "salables": {"velmId": "555", "bundleIdentifier": "com.example.game"}}})"});
    writeFile(fRoot.path() / "usr/libexec/game-extension", script, 0755);
    platform::Value manifest(platform::Dictionary{
        {"identifier", "com.example.game.extension"},
        {"extensionPoint", kNodwellExtensionPoint},
        {"Info", platform::Value(platform::Dictionary{{kExtensionSupportedProductTypesKey, platform::Array{"app"}}})},
        {"executable", "/usr/libexec/game-extension"},
        {"arguments", platform::Array{argument.string()}},
    });
    writeFile(AppExtension::manifestsDirectory() / "game.json", platform::encodeJson(manifest).bytes, 0644);
  }
  std::string logText() const { return readFileText(fLog); }
  size_t logCount(const std::string& text) const {
    std::string log = logText();
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++count;
    return count;
  }
  size_t longestLogLine() const {
    std::istringstream lines(logText());
    size_t longest = 0;
    for (std::string line; std::getline(lines, line);) longest = std::max(longest, line.size());
    return longest;
  }

  standin::StandInServer fServer;
  TempRoot fRoot;
  std::filesystem::path fLog;
  pid_t fPid = -1;
  std::vector<std::shared_ptr<platform::ipc::Connection>> fBrokers;
};

// Each post is confirmed only once its store write is on disk, so a kill
// right after the replies loses none; a large store makes each write slow.
TEST_F(RequesterDaemonTest, ConfirmedPostsSurviveAKillRightAfterTheReply) {
  seedStore(20000);
  std::vector<std::string> confirmed;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    launch();
    for (int i = 0; i < 6; ++i) {
      std::string request = "req-" + std::to_string(round) + "-" + std::to_string(i);
      std::optional<platform::Value> reply = post(request, 100 * round + i + 1);
      ASSERT_TRUE(reply && reply->isNull()) << (reply ? platform::encodeJson(*reply).bytes : "no reply");
      confirmed.push_back(request);
    }
    EXPECT_TRUE(WIFSIGNALED(kill(SIGKILL)));
    RequestStore reread(RequestStore::userApplicationSupportDirectory());
    for (const std::string& request : confirmed) EXPECT_TRUE(reread.containsRequestWithIdentifier(request)) << request;
    EXPECT_TRUE(reread.containsRequestWithIdentifier("seed-req-19999"));
  }
}

TEST_F(RequesterDaemonTest, SigtermFinishesTheQueuedStoreWritesAndExits) {
  seedStore(20000);
  launch();
  constexpr int kPosts = 6;
  std::vector<std::thread> clients;
  for (int i = 0; i < kPosts; ++i) clients.emplace_back([this, i] { post("req-" + std::to_string(i), i + 1); });
  // Each change is logged once it is in the maps with its write queued.
  ASSERT_TRUE(waitUntil([&] { return logCount("Storing request") == kPosts; })) << logText();
  int status = kill(SIGTERM);
  for (auto& client : clients) client.join();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(logCount("Stopping for SIGTERM"), 1u) << logText();
  RequestStore reread(RequestStore::userApplicationSupportDirectory());
  for (int i = 0; i < kPosts; ++i) EXPECT_TRUE(reread.containsRequestWithIdentifier("req-" + std::to_string(i))) << i;
}

// Under umask 002 the daemon's IPC folder and store folder still come out
// private enough to be used: a requester reset deletes the store's file, and
// the cleared request stays gone after a restart.
TEST_F(RequesterDaemonTest, AResetUnderAGroupWritableUmaskSurvivesARestart) {
  const mode_t saved = ::umask(002);
  launch();
  ::umask(saved);
  std::optional<platform::Value> reply = post("req-u", 555);
  ASSERT_TRUE(reply && reply->isNull()) << (reply ? platform::encodeJson(*reply).bytes : "no reply") << logText();
  struct stat info {};
  ASSERT_EQ(::stat(RequestStore::userApplicationSupportDirectory().append("Nodwell").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  call("resetAccountWithType:", {platform::Value(1)});
  ASSERT_TRUE(waitUntil([&] { return logCount("Reset requester account successfully") == 1; })) << logText();
  EXPECT_EQ(logCount("Error deleting file"), 0u) << logText();
  EXPECT_TRUE(WIFSIGNALED(kill(SIGKILL)));
  launch();
  std::optional<platform::Value> approval = call("localApproveRequestWithItemIdentifier:completion:", {platform::Value("555")});
  ASSERT_TRUE(approval.has_value());
  EXPECT_NE(platform::encodeJson(*approval).bytes.find("Request identifier for item identifier not found"),
            std::string::npos)
      << platform::encodeJson(*approval).bytes;
}

// An approval that arrives while the UI agent cannot be reached for a
// while (its backlog is full): the request leaves the store only after the
// answer was handed to the extension, whole, so a kill as soon as it left
// finds the extension with all of its input. Each hand-over is slowed down
// (a preloaded send), so a daemon that drops the request before the input
// is written is killed before the extension got it, every round.
TEST_F(RequesterDaemonTest, AnApprovalLeavesTheStoreOnlyOnceDelivered) {
  const std::filesystem::path received = fRoot.path() / "extension-input.json";
  // The file appears only once the extension read its input to the end.
  prepareApproval("#!/bin/sh\ncat > \"$1.part\"\nmv \"$1.part\" \"$1\"\n", received);
  // An agent that accepts nobody: connecting to it waits while its backlog
  // is full.
  std::filesystem::create_directories(platform::ipc::Listener::runtimeDirectory());
  std::string agentPath = platform::ipc::Listener::socketPath(kUIAgentServiceName).string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", agentPath.c_str());
  platform::ipc::UniqueFd agent(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_EQ(::bind(agent.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(agent.get(), 0), 0);
  std::vector<platform::ipc::UniqueFd> waiting;
  for (int i = 0; i < 8; ++i) {
    platform::ipc::UniqueFd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (::connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) break;
    waiting.push_back(std::move(client));
  }
  const auto storeFile = RequestStore::userApplicationSupportDirectory() / "Nodwell/RequestStore.plist";
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const std::string request = "req-kill-" + std::to_string(round);
    std::filesystem::remove(received);
    seedStore(0, {{"555", request}});
    launch("60000", "consentd_slow_extension_input.so");
    pushToStoreTopic({{"0", kStoreDSID}, {"8", request}, {"9", 1}});
    // A removed request stays in the file as its item with the date 0.
    auto stored = [&] {
      platform::DecodeResult entries = platform::decodeJson(readFileText(storeFile));
      if (!entries.ok() || !entries.value.isArray()) return true;  // mid-replace: look again
      for (const auto& entry : entries.value.arrayValue())
        if (entry["requestIdentifier"].stringValue() == request && entry["timeInterval"].doubleValue() != 0)
          return true;
      return false;
    };
    ASSERT_TRUE(waitUntil([&] { return !stored(); })) << logText();
    kill(SIGKILL);
    // The extension outlives the daemon; what it read is what it was given.
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(received); })) << logText();
    platform::DecodeResult input = platform::decodeJson(readFileText(received));
    ASSERT_TRUE(input.ok()) << "the extension read: '" << readFileText(received) << "'";
    const platform::Value& result = input.value["inputItems"][size_t{0}]["userInfo"][KJRequestExtensionContextUserInfoKeyResult];
    EXPECT_EQ(result["itemIdentifier"].stringValue(), "555") << readFileText(received);
    EXPECT_EQ(result["productType"].stringValue(), "app") << readFileText(received);
  }
}

// The store's folder as a small file system of its own, full or read-only:
// a post that cannot be stored is refused and leaves nothing to approve
// locally; a reset is confirmed only when the file is gone.
class RequesterStoreFolderTest : public RequesterDaemonTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) {
      GTEST_SKIP() << "mounting a tmpfs for the store's folder needs root";
    }
    RequesterDaemonTest::SetUp();
    fMount = RequestStore::userApplicationSupportDirectory() / "Nodwell";
    std::filesystem::create_directories(fMount);
    ASSERT_EQ(std::system(("mount -t tmpfs -o size=8m,mode=0700 tmpfs '" + fMount.string() + "'").c_str()), 0);
    fMounted = true;
    seedStore(0, {{"item-seed", "req-seed"}});
  }
  void TearDown() override {
    RequesterDaemonTest::TearDown();
    if (fMounted) std::system(("umount '" + fMount.string() + "'").c_str());
  }
  // Fills the file system up (a file that takes every block left).
  void fill() {
    std::ofstream filler(fMount / "filler", std::ios::binary);
    std::string block(4096, 'x');
    for (int i = 0; i < 4096 && filler.write(block.data(), block.size()); ++i) filler.flush();
  }
  void makeReadOnly() {
    ASSERT_EQ(std::system(("mount -o remount,ro '" + fMount.string() + "'").c_str()), 0);
  }
  // Posts a request that the store cannot keep, and approves its item.
  void expectARefusedPostLeavesNothingToApprove() {
    std::optional<platform::Value> reply = post("req-new", 777);
    ASSERT_TRUE(reply.has_value());
    EXPECT_NE(platform::encodeJson(*reply).bytes.find("Store error"), std::string::npos)
        << platform::encodeJson(*reply).bytes;
    std::optional<platform::Value> approval =
        call("localApproveRequestWithItemIdentifier:completion:", {platform::Value("777")});
    ASSERT_TRUE(approval.has_value());
    EXPECT_NE(platform::encodeJson(*approval).bytes.find("Request identifier for item identifier not found"),
              std::string::npos)
        << platform::encodeJson(*approval).bytes;
  }
  std::string storeText() {
    return readFileText(RequestStore::userApplicationSupportDirectory() / "Nodwell/RequestStore.plist");
  }

  std::filesystem::path fMount;
  bool fMounted = false;
};

TEST_F(RequesterStoreFolderTest, FullFolder) {
  launch();
  fill();
  expectARefusedPostLeavesNothingToApprove();
  // Removing a file needs no space: the reset is stored and confirmed.
  call("resetAccountWithType:", {platform::Value(1)});
  ASSERT_TRUE(waitUntil([&] { return logCount("Reset requester account successfully") == 1; })) << logText();
  EXPECT_EQ(storeText().find("req-seed"), std::string::npos);
}

// Eight posts refused at once on a full folder: none is left to approve,
// and none reaches the disk with the next post once there is room.
TEST_F(RequesterStoreFolderTest, ConcurrentPostsRefusedOnAFullFolderStayRefused) {
  // A large store makes each write slow, so the posts' changes meet
  // while a write is on its way.
  seedStore(20000, {{"item-seed", "req-seed"}});
  launch();
  fill();
  constexpr int kPosts = 8;
  std::vector<std::optional<platform::Value>> replies(kPosts);
  std::vector<std::thread> clients;
  for (int i = 0; i < kPosts; ++i)
    clients.emplace_back([&, i] { replies[i] = post("req-full-" + std::to_string(i), 800 + i); });
  for (auto& client : clients) client.join();
  for (int i = 0; i < kPosts; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(replies[i].has_value());
    EXPECT_NE(platform::encodeJson(*replies[i]).bytes.find("Store error"), std::string::npos)
        << platform::encodeJson(*replies[i]).bytes;
    std::optional<platform::Value> approval =
        call("localApproveRequestWithItemIdentifier:completion:", {platform::Value(std::to_string(800 + i))});
    ASSERT_TRUE(approval.has_value());
    EXPECT_NE(platform::encodeJson(*approval).bytes.find("Request identifier for item identifier not found"),
              std::string::npos)
        << platform::encodeJson(*approval).bytes;
  }
  std::filesystem::remove(fMount / "filler");
  std::optional<platform::Value> reply = post("req-room", 900);
  ASSERT_TRUE(reply && reply->isNull()) << (reply ? platform::encodeJson(*reply).bytes : "no reply") << logText();
  kill(SIGKILL);
  const std::string stored = storeText();
  EXPECT_NE(stored.find("req-room"), std::string::npos);
  EXPECT_NE(stored.find("req-seed"), std::string::npos);
  EXPECT_EQ(stored.find("req-full-"), std::string::npos) << stored;
}

TEST_F(RequesterStoreFolderTest, ReadOnlyFolder) {
  launch();
  makeReadOnly();
  expectARefusedPostLeavesNothingToApprove();
  call("resetAccountWithType:", {platform::Value(1)});
  ASSERT_TRUE(waitUntil([&] { return logCount("Error resetting requester account") == 1; })) << logText();
  EXPECT_EQ(logCount("Reset requester account successfully"), 0u);
  EXPECT_NE(storeText().find("req-seed"), std::string::npos);
}

// A missing, null or out-of-range action or account type never reads as 0
// (approve, approver reset): the call is refused and nothing starts. Nulls
// and other kinds may already be refused by the interface's types; values
// of the right kind out of range reach the daemon, which refuses them.
TEST_F(RequesterDaemonTest, MalformedActionsAndTypesAreRefused) {
  seedStore(1);
  launch();
  struct Case {
    const char* name;
    std::string arguments;
    bool typesFit;  // the interface's types let it through to the daemon
  };
  const std::string update = "call updateRequestWithIdentifier:action:completion: ";
  const std::string reset = "call resetAccountWithType: ";
  std::vector<Case> cases = {
      {"null action", update + R"('"req-1"' null)", false},
      {"action beyond 64 bits signed", update + R"('"req-1"' 9223372036854775808)", true},
      {"null identifier", update + "null 1", false},
      {"boolean action", update + R"('"req-1"' true)", false},
      {"fractional action", update + R"('"req-1"' 0.5)", false},
      {"missing action", update + R"('"req-1"')", false},
      {"null type", reset + "null", false},
      {"type beyond 64 bits signed", reset + "9223372036854775808", true},
      {"unknown type", reset + "2", true},
      {"boolean type", reset + "false", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t refusals = logCount(": Refusing ");
    Output out = run(binary("consentctl") + " " + c.arguments);
    if (c.arguments.starts_with(update)) EXPECT_EQ(out.status, 1) << out.text;
    if (c.typesFit) {
      EXPECT_TRUE(waitUntil([&] { return logCount(": Refusing ") > refusals; })) << logText();
      if (c.arguments.starts_with(update)) EXPECT_NE(out.text.find("Invalid request"), std::string::npos) << out.text;
    }
  }
  // Calls are served in order: once a last one is answered, none of the
  // refused ones is still on its way.
  ASSERT_EQ(run(binary("consentctl") + R"( call localApproveRequestWithItemIdentifier:completion: '"seed-0"')").status, 1);
  EXPECT_EQ(logCount("Starting update request task"), 0u);
  EXPECT_EQ(logCount("Starting reset approver account task"), 0u);
  EXPECT_EQ(logCount("Starting reset requester account task"), 0u);
  kill(SIGKILL);
  RequestStore reread(RequestStore::userApplicationSupportDirectory());
  EXPECT_TRUE(reread.containsRequestWithIdentifier("seed-req-0"));
}

// Arguments, pushes and server replies of megabytes are logged by their
// beginning: no line comes near the size of what was sent.
TEST_F(RequesterDaemonTest, HugeArgumentsPushesAndRepliesAreLoggedBounded) {
  seedStore(0, {{"555", "req-big"}});
  const std::string reply = std::string(R"({"requestInfo": {"velmId": 555, "declinedString": "No.", "padding": ")") +
                            std::string((8u << 20) - 4096, 'r') + "\"}}";
  fServer.script("/getRequestInfo", standin::Reply{200, reply});
  launch();
  const std::string big(12'000'000, 'x');
  EXPECT_TRUE(call("localApproveRequestWithItemIdentifier:completion:", {platform::Value(big)}).has_value());
  EXPECT_TRUE(call("addRequestWithURL:account:completion:",
                   {platform::Value("https://127.0.0.1/" + big), platform::Value(platform::Dictionary{{"DSID", 7}})})
                  .has_value());
  EXPECT_TRUE(call("updateRequestWithIdentifier:action:completion:", {platform::Value(big), platform::Value(1)})
                  .has_value());
  EXPECT_TRUE(waitUntil([&] { return logCount("Error updating request") == 1; })) << longestLogLine();

  // The broker's push of nearly the largest frame, about a request this
  // device posted: its task logs the payload and the 8 MiB reply.
  pushToStoreTopic(
      {{"0", kStoreDSID}, {"8", "req-big"}, {"9", 0}, {"padding", std::string((16u << 20) - 4096, 'p')}});
  EXPECT_TRUE(waitUntil([&] { return logCount("Handled requester remote notification") == 1; }))
      << logText().substr(0, 4096);
  EXPECT_EQ(logCount("Starting requester remote notification task. Payload:"), 1u);
  EXPECT_EQ(logCount("Received server result:"), 1u);
  EXPECT_LT(longestLogLine(), 16u << 10);
  EXPECT_LT(std::filesystem::file_size(fLog), 256u << 10);
}

// The approval extension runs as a child of the daemon and is told of an
// approved request; the daemon stays until it has ended.
TEST_F(RequesterDaemonTest, ARunningExtensionHoldsOffTheIdleExit) {
  seedStore(0, {{"555", "req-ext"}});
  const std::filesystem::path output = fRoot.path() / "extension-input.json";
  // Without the hold the daemon would be gone within two idle slices of the
  // push's task, well before the extension ends.
  prepareApproval("#!/bin/sh\nsleep 3\ncat > \"$1\"\n", output);
  launch("500");
  pushToStoreTopic({{"0", kStoreDSID}, {"8", "req-ext"}, {"9", 1}});
  ASSERT_TRUE(waitUntil([&] { return reaped(); })) << logText();
  const std::string log = logText();
  size_t completed = log.find("Extension completed");
  size_t exited = log.find("Stopping for idle-exit");
  ASSERT_NE(completed, std::string::npos) << log;
  EXPECT_LT(completed, exited);
  EXPECT_TRUE(std::filesystem::exists(output));
}

// A push holds off the idle exit while it is routed, before its task
// starts: the store's first read (a large store) outlasts the slice.
TEST_F(RequesterDaemonTest, APushBeingRoutedHoldsOffTheIdleExit) {
  seedStore(20000, {{"555", "req-slow"}});
  fServer.script("/getRequestInfo",
                 standin::Reply{200, R"({"requestInfo": {"velmId": 555, "declinedString": "No.", "approverFirstName": "Mum"}})"});
  launch("100");
  pushToStoreTopic({{"0", kStoreDSID}, {"8", "req-slow"}, {"9", 0}});
  ASSERT_TRUE(waitUntil([&] { return reaped(); })) << logText();
  const std::string log = logText();
  const size_t handled = log.find("Handled requester remote notification");
  ASSERT_NE(handled, std::string::npos) << log;
  EXPECT_LT(handled, log.find("Stopping for idle-exit"));
}

// Every method with nulls, wrong kinds, huge and deep values, wrong counts
// and early departures: each is answered or refused, and the daemon keeps
// serving, with its log bounded.
TEST_F(RequesterDaemonTest, SurvivesTheAdversarialClient) {
  seedStore(1);
  fRoot.writeIdentities({{kConnectionEntitlement, true}, {kHBXBrokerEntitlement, true}, {kStorePushEntitlement, true}});
  fServer.script("/ask", standin::Reply{200, R"({"requestId": "req-a", "salableVelmId": 555})"});
  launch();
  platform::ipc::testing::AdversarialClient::Options options;
  options.alive = [this] { return fPid > 0 && ::waitpid(fPid, nullptr, WNOHANG) == 0; };
  options.methods["addRequestWithURL:account:completion:"].arguments =
      platform::ipc::Arguments{platform::Value(fServer.baseURL() + "/ask"),
                               platform::Value(platform::Dictionary{{"DSID", kStoreDSID}})};
  options.methods["updateRequestWithIdentifier:action:completion:"].arguments =
      platform::ipc::Arguments{platform::Value("req-a"), platform::Value(1)};
  options.methods["resetAccountWithType:"].arguments = platform::ipc::Arguments{platform::Value(1)};
  options.methods["didReceiveStorePushNotificationWithPayload:"].arguments =
      platform::ipc::Arguments{platform::Value(platform::Dictionary{{"0", kStoreDSID}, {"8", "req-a"}, {"9", -1}})};
  platform::ipc::testing::AdversarialClient client(ConnectionServiceName, options);
  platform::ipc::testing::AdversarialReport report = client.attack(
      connectionProtocolInterface(), "localApproveRequestWithItemIdentifier:completion:", {platform::Value("probe")});
  EXPECT_TRUE(report.ok()) << report.summary();
  EXPECT_GT(report.cases, 50u);
  EXPECT_LT(longestLogLine(), 16u << 10);
  // A null or mistyped action or type never ran as 0.
  EXPECT_EQ(logCount("Starting reset approver account task"), 0u);
}

}  // namespace
}  // namespace consentd::testing
