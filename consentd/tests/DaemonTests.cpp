// consentd as a process: its IPC service, its caller checks, the push
// delegate port and the idle exit, in a temporary root.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>

#include "consentd/Daemon/BiometricsHandler.h"
#include "consentd/Daemon/BiometricsStore.h"
#include "consentd/Daemon/ConnectionReceiver.h"
#include "consentd/Daemon/DaemonDefaults.h"
#include "consentd/Daemon/ExtensionManager.h"
#include "consentd/Daemon/RequestStore.h"
#include "consentd/ExtensionHost/AppExtension.h"
#include "consentd/Mercuvo/PVMAccountStore.h"
#include "consentd/Mercuvo/PVMURLSession.h"
#include "consentd/Nodwell/KJResult.h"
#include "consentd/Pushbeam/HBXConnection.h"
#include "consentd/Unlockr/UKContext.h"
#include "consentd/tests/DaemonSupport.h"
#include "consentd/tests/TestSupport.h"
#include "consentd/tools/StandInServer.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/ValueCodec.h"
#include "platform/ipc/PeerIdentity.h"

namespace consentd::testing {
namespace {

using platform::ipc::executablePathForProcess;

class DaemonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fLog = fRoot.path() / "consentd.log";
  }
  void TearDown() override {
    if (fPid > 0) {
      ::kill(fPid, SIGKILL);
      ::waitpid(fPid, nullptr, 0);
    }
  }
  void launch(const char* sliceMs = "200") { launchDaemon(fRoot.path(), fLog, sliceMs, &fPid); }
  std::string logText() const { return readFileText(fLog); }
  bool logHas(const std::string& text) const { return logText().find(text) != std::string::npos; }
  size_t logCount(const std::string& text) const {
    const std::string log = logText();
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++count;
    return count;
  }
  // True when the daemon ended by itself within 20 s, with `status`.
  bool waitForExit(int* status) {
    bool ended = waitUntil([&] {
      int s = 0;
      pid_t r = ::waitpid(fPid, &s, WNOHANG);
      if (r == fPid) *status = s;
      return r == fPid;
    });
    if (ended) fPid = -1;
    return ended;
  }

  TempRoot fRoot;
  std::filesystem::path fLog;
  pid_t fPid = -1;
};

TEST_F(DaemonTest, UnentitledCallersAreRefusedAndEntitledOnesServed) {
  launch("60000");
  const std::string call = binary("consentctl") + " call localApproveRequestWithItemIdentifier:completion: '\"42\"'";
  Output refused = run(call);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.text.find("Not entitled"), std::string::npos) << refused.text;
  EXPECT_FALSE(logHas("Local approve request. Item identifier"));

  fRoot.writeIdentities({{kConnectionEntitlement, true}});
  Output served = run(call);
  EXPECT_EQ(served.status, 1);
  EXPECT_NE(served.text.find("Request identifier for item identifier not found"), std::string::npos) << served.text;
  EXPECT_TRUE(logHas("Local approve request error"));

  // The store-push method wants the forwarding service's entitlement.
  EXPECT_EQ(run(binary("consentctl") + " call didReceiveStorePushNotificationWithPayload: '{\"8\": \"r\"}'").status, 0);
  EXPECT_TRUE(waitUntil([&] { return logHas("Refusing didReceiveStorePushNotificationWithPayload:"); }));
  EXPECT_FALSE(logHas("Received store push notification"));
}

TEST_F(DaemonTest, PushesCountOnlyFromTheBroker) {
  launch("60000");
  const std::string push = binary("consentctl") + " push com.orvane.consentd '{\"8\": \"r\", \"9\": 1}'";
  ASSERT_EQ(run(push).status, 0);
  EXPECT_TRUE(waitUntil([&] { return logHas("Dropping a delivery from an unentitled peer"); }));
  EXPECT_FALSE(logHas("Received HBX notification"));

  fRoot.writeIdentities({{kHBXBrokerEntitlement, true}});
  ASSERT_EQ(run(push).status, 0);
  EXPECT_TRUE(waitUntil([&] { return logHas("Handling store notification"); })) << logText();
  // No store account is signed in on this device.
  EXPECT_TRUE(waitUntil([&] { return logHas("No store accounts"); }));
  ASSERT_EQ(run(binary("consentctl") + " push com.orvane.other '{\"8\": \"r\"}'").status, 0);
  EXPECT_TRUE(waitUntil([&] { return logHas("Dropping a push on a topic not enabled"); }));
}

TEST_F(DaemonTest, IdleExitComesAfterTheStoreWritesReachTheDisk) {
  // A request this device posted, then the requester reset clearing it.
  {
    RequestStore store(RequestStore::userApplicationSupportDirectory());
    store.storeRequestWithItemIdentifier("item-1", "request-1");
    store.flush();
  }
  fRoot.writeIdentities({{kConnectionEntitlement, true}});
  // The reset must reach the daemon within its first idle slice: a slice
  // of seconds, as a loaded machine may take most of one to start the
  // client (a call without a reply reports success whatever happened).
  launch("3000");
  ASSERT_EQ(run(binary("consentctl") + " call resetAccountWithType: 1").status, 0);
  int status = -1;
  ASSERT_TRUE(waitForExit(&status)) << logText();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(logHas("Reset requester account successfully")) << logText();
  EXPECT_TRUE(logHas("Stopping for idle-exit"));
  RequestStore reread(RequestStore::userApplicationSupportDirectory());
  EXPECT_FALSE(reread.containsRequestWithIdentifier("request-1"));
}


// The agent's program and an entitled client, both registered with the user
// they run as, which is not this test's; an impostor of this test's user
// runs them over the pid that made its socket.
class ImpostorTest : public DaemonTest {
 protected:
  struct Impostor {
    FILE* output = nullptr;
    pid_t parent = -1;  // the pid that made the socket, now running `program`
  };

  void SetUp() override {
    DaemonTest::SetUp();
    // A shell, so that the exec'd program says itself that it runs.
    fProgram = fRoot.path() / "usr/libexec/registered";
    std::filesystem::create_directories(fProgram.parent_path());
    std::filesystem::copy_file("/bin/sh", fProgram);
    fImpostorLog = fRoot.path() / "impostor-requests.json";
  }
  void TearDown() override {
    for (Impostor& impostor : fImpostors) {
      if (impostor.parent > 0) ::kill(impostor.parent, SIGKILL);
      if (impostor.output) ::pclose(impostor.output);
    }
    DaemonTest::TearDown();
  }
  // An identity for "/usr/libexec/registered" with `entitlements`, for the
  // user `uid` (as JSON), in the registry file `file`, beside the
  // registry's entry of this test's user.
  void registerProgram(const std::string& uid, platform::Dictionary entitlements,
                       const std::string& file = "registered.json") {
    platform::Value entry(platform::Dictionary{{"executable", "/usr/libexec/registered"},
                                               {"signingIdentifier", "com.lumaro.registered"},
                                               {"entitlements", platform::Value(std::move(entitlements))}});
    std::string text = platform::encodeJson(entry).bytes;
    text.insert(1, "\"uid\": " + uid + ", ");
    platform::AtomicWriteOptions options;
    options.mode = 0644;
    ASSERT_EQ(platform::writeFileAtomically(fRoot.path() / "etc/lumaro/identities" / file,
                                            "{\"identities\": [" + text + "]}", options),
              "");
  }
  void registerProgram(uid_t uid, platform::Dictionary entitlements) {
    registerProgram(std::to_string(uid), std::move(entitlements));
  }
  // The registered program's arguments: it says "exec-ready" once it runs,
  // and stays.
  static std::string programArguments() { return " -c 'echo exec-ready; while :; do sleep 1; done'"; }
  // Runs consent-impostor with `arguments` and waits for its "ready" line
  // and, when it execs the registered program, for that program's own line:
  // only then is the exec done.
  Impostor& startImpostor(const std::string& arguments, bool execs) {
    Impostor impostor;
    impostor.output = ::popen(("exec " + binary("consent-impostor") + " " + arguments).c_str(), "r");
    char line[256] = {0};
    int parent = -1;
    bool ran = !execs;
    while ((parent <= 0 || !ran) && impostor.output && std::fgets(line, sizeof line, impostor.output)) {
      if (std::strncmp(line, "exec-ready", 10) == 0) ran = true;
      else std::sscanf(line, "ready %d", &parent);
    }
    impostor.parent = parent;
    EXPECT_GT(parent, 0) << line;
    EXPECT_TRUE(ran) << line;
    fImpostors.push_back(impostor);
    return fImpostors.back();
  }
  // Calls the daemon, stopped meanwhile, as the registered program run by
  // this test's user over the pid that made the socket; the reply's line.
  std::string callAsTheRegisteredProgram() {
    int status = 0;
    if (::kill(fPid, SIGSTOP) != 0 || ::waitpid(fPid, &status, WUNTRACED) != fPid || !WIFSTOPPED(status))
      return "the daemon could not be stopped";
    Impostor& impostor = startImpostor(std::string("call ") + ConnectionServiceName +
                                           " localApproveRequestWithItemIdentifier:completion: '\"42\"' " +
                                           fProgram.string() + programArguments(),
                                       true);
    ::kill(fPid, SIGCONT);
    char reply[4096] = {0};
    if (!std::fgets(reply, sizeof reply, impostor.output)) return "no reply";
    return reply;
  }
  // Asks the daemon for a product page, which it has the UI agent show.
  void askForAProductPage() {
    const std::string call = binary("consentctl") +
                             " call presentProductPageWithTitle:body:approve:decline:itemIdentifier:previewURL:"
                             " '\"Game\"' '\"Kid asks\"' '\"Buy\"' '\"No\"' '\"555\"' '\"https://example.test/p\"'";
    ASSERT_EQ(run(call).status, 0);
  }
  // The other user a registered identity names.
  static uid_t otherUser() { return ::getuid() + 1; }

  std::filesystem::path fProgram;
  std::filesystem::path fImpostorLog;
  std::vector<Impostor> fImpostors;
};

// An impostor listens on the agent's name, leaves the socket to a child and
// execs the agent's program: the executable then matches, the uid does not,
// and not one request reaches it.
TEST_F(ImpostorTest, AListenerThatExecsTheAgentProgramIsRefused) {
  fRoot.writeIdentities({{kConnectionEntitlement, true}}, false);
  registerProgram(otherUser(), {{kUIAgentEntitlement, true}});
  launch("60000");
  startImpostor(std::string("listen ") + kUIAgentServiceName + " " + fImpostorLog.string() + " " +
                    fProgram.string() + programArguments(),
                true);
  askForAProductPage();
  EXPECT_TRUE(waitUntil([&] { return logHas("Refusing the user-interface agent"); })) << logText();
  EXPECT_TRUE(logHas("it runs as uid " + std::to_string(::getuid())));
  EXPECT_FALSE(std::filesystem::exists(fImpostorLog)) << readFileText(fImpostorLog);
}

// An impostor connects while the daemon is stopped, so the connection waits
// in its backlog, and execs an entitled client before the daemon accepts:
// its child's call is refused all the same.
TEST_F(ImpostorTest, AClientThatExecsAnEntitledProgramIsRefused) {
  fRoot.writeIdentities({}, false);
  registerProgram(otherUser(), {{kConnectionEntitlement, true}});
  launch("60000");
  ASSERT_EQ(::kill(fPid, SIGSTOP), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(fPid, &status, WUNTRACED), fPid);
  ASSERT_TRUE(WIFSTOPPED(status));
  Impostor& impostor = startImpostor(std::string("call ") + ConnectionServiceName +
                                         " localApproveRequestWithItemIdentifier:completion: '\"42\"' " +
                                         fProgram.string() + programArguments(),
                                     true);
  EXPECT_EQ(executablePathForProcess(impostor.parent), std::filesystem::canonical(fProgram).string());
  ASSERT_EQ(::kill(fPid, SIGCONT), 0);
  char reply[4096] = {0};
  ASSERT_NE(std::fgets(reply, sizeof reply, impostor.output), nullptr);
  EXPECT_NE(std::string(reply).find("Not entitled"), std::string::npos) << reply;
  EXPECT_FALSE(logHas("Local approve request. Item identifier"));

  // The program itself, run by the user its identity names, would be
  // served: the same entry for this test's user lets the trick through.
  registerProgram(::getuid(), {{kConnectionEntitlement, true}});
  ASSERT_EQ(::kill(fPid, SIGSTOP), 0);
  ASSERT_EQ(::waitpid(fPid, &status, WUNTRACED), fPid);
  Impostor& same = startImpostor(std::string("call ") + ConnectionServiceName +
                                     " localApproveRequestWithItemIdentifier:completion: '\"42\"' " +
                                     fProgram.string() + programArguments(),
                                 true);
  ASSERT_EQ(::kill(fPid, SIGCONT), 0);
  ASSERT_NE(std::fgets(reply, sizeof reply, same.output), nullptr);
  EXPECT_NE(std::string(reply).find("Request identifier for item identifier not found"), std::string::npos) << reply;
}

// A program registered for two users, in two files: each entry counts, so
// the program run by the user of the later file is served as well.
TEST_F(ImpostorTest, EveryRegistryEntryOfAProgramCounts) {
  fRoot.writeIdentities({}, false);
  registerProgram(std::to_string(otherUser()), {{kConnectionEntitlement, true}}, "first.json");
  registerProgram(std::to_string(::getuid()), {{kConnectionEntitlement, true}}, "second.json");
  launch("60000");
  std::string reply = callAsTheRegisteredProgram();
  EXPECT_NE(reply.find("Request identifier for item identifier not found"), std::string::npos) << reply << logText();
}

// An entry whose uid is no whole number of a uid's range is not taken as
// unpinned: it gives no identity, and the daemon's log says which entry.
TEST_F(ImpostorTest, AnEntryWithAMalformedUidIsRefusedWithALine) {
  struct Case {
    const char* name;
    std::string uid;
  };
  const std::vector<Case> cases = {
      {"text", "\"" + std::to_string(::getuid()) + "\""},
      {"fraction", std::to_string(::getuid()) + ".5"},
      {"null", "null"},
      {"beyond 32 bits", "4294967296"},
  };
  fRoot.writeIdentities({}, false);
  launch("60000");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    registerProgram(c.uid, {{kConnectionEntitlement, true}});
    const size_t lines = logCount("ignoring identity 1 of " + (fRoot.path() / "etc/lumaro/identities/registered.json").string() +
                                  ": its uid is not a whole number");
    std::string reply = callAsTheRegisteredProgram();
    EXPECT_NE(reply.find("Not entitled"), std::string::npos) << reply;
    EXPECT_GT(logCount("ignoring identity 1 of " + (fRoot.path() / "etc/lumaro/identities/registered.json").string() +
                       ": its uid is not a whole number"),
              lines)
        << logText();
  }
  EXPECT_FALSE(logHas("Local approve request. Item identifier"));
}

// The agent goes away and another process takes its name: the daemon's next
// connection is checked before the request goes out on it.
TEST_F(ImpostorTest, AReplacedAgentIsCheckedBeforeAnythingIsSent) {
  fRoot.writeIdentities({{kConnectionEntitlement, true}}, false);
  // The agent is this test process, registered by its executable (through a
  // link in the root to the test program).
  std::filesystem::remove(fProgram);
  std::filesystem::create_symlink(executablePathForProcess(::getpid()), fProgram);
  registerProgram(::getuid(), {{kUIAgentEntitlement, true}});
  launch("60000");
  auto agent = std::make_unique<ScriptedUIAgent>(
      [](const platform::Dictionary&) -> std::optional<platform::Dictionary> { return std::nullopt; });
  askForAProductPage();
  ASSERT_TRUE(agent->requests.waitFor(1)) << logText();
  agent->stop();
  startImpostor(std::string("listen ") + kUIAgentServiceName + " " + fImpostorLog.string(), false);
  askForAProductPage();
  EXPECT_TRUE(waitUntil([&] { return logHas("Refusing the user-interface agent"); })) << logText();
  EXPECT_FALSE(std::filesystem::exists(fImpostorLog)) << readFileText(fImpostorLog);
}

// A FIFO as the log file: the daemon neither blocks on it nor writes to it,
// says so on standard error, serves, and ends on SIGTERM.
TEST_F(DaemonTest, AFifoAsTheLogFileIsRefusedAndTheDaemonServes) {
  fRoot.writeIdentities({{kConnectionEntitlement, true}});
  const std::filesystem::path fifo = fRoot.path() / "log.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::filesystem::path errors = fRoot.path() / "stderr.txt";
  std::string rootVariable = "LUMARO_ROOT=" + fRoot.path().string();
  std::string logVariable = "LUMARO_LOG_FILE=" + fifo.string();
  std::string quiet = "LUMARO_LOG_STDERR=0";
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "LUMARO_ROOT=", 12) && std::strncmp(*e, "LUMARO_LOG_FILE=", 16)) env.push_back(*e);
  for (std::string* variable : {&rootVariable, &logVariable, &quiet}) env.push_back(variable->data());
  env.push_back(nullptr);
  std::string path = binary("consentd");
  char* argv[] = {path.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_EQ(::posix_spawn(&fPid, path.c_str(), &actions, nullptr, argv, env.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  const std::string call = binary("consentctl") + " call localApproveRequestWithItemIdentifier:completion: '\"42\"'";
  EXPECT_TRUE(waitUntil([&] {
    return run(call).text.find("Request identifier for item identifier not found") != std::string::npos;
  }));
  EXPECT_NE(readFileText(errors).find("not a regular file"), std::string::npos) << readFileText(errors);
  ::kill(fPid, SIGTERM);
  int status = -1;
  ASSERT_TRUE(waitForExit(&status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A purchase request carried from a requester's device to an approver's and
// back: two daemons in two system roots, the stand-in server both trust
// through their system trust store, this process as the push broker, the
// UI agents of both devices and the product page.
class EndToEndTest : public ::testing::Test {
 protected:
  struct Device {
    std::filesystem::path root;
    std::filesystem::path log;
    pid_t pid = -1;
    std::unique_ptr<ScriptedUIAgent> agent;
    std::string logText() const { return readFileText(log); }
  };

  void SetUp() override {
    server.script("/ask", standin::Reply{200, R"({"requestId": "req-1", "salableVelmId": 555})"});
    server.script("/getRequestInfo", standin::Reply{200, R"({"requestInfo": {
        "velmId": 555, "requestString": "Kid would like Game.", "requesterFirstName": "Kid",
        "approverFirstName": "Mum", "approvalString": "Mum said yes.", "declinedString": "Mum said no.",
        "buyParams": "price=0&salableVelmId=555", "productType": "app",
        "salables": {"velmId": "555", "bundleIdentifier": "com.example.game"}}})"});
    server.script("/updateRequest", standin::Reply{200, R"({"status": 0})"});

    prepare(requester, requesterRoot);
    writeFile(requesterRoot.path() / "var/user/Library/Accounts/Accounts.json",
              R"({"sondrel": {"wareport": {"DSID": 7, "username": "kid", "authToken": "kid-token"}}})", 0600);
    // The app's extension copies what it is given to a file.
    auto script = requesterRoot.path() / "usr/libexec/game-extension";
    std::filesystem::create_directories(script.parent_path());
    writeFile(script, "#!/bin/sh\ncat > \"$1\"\n", 0755);
    platform::Value manifest(platform::Dictionary{
        {"identifier", "com.example.game.extension"},
        {"extensionPoint", kNodwellExtensionPoint},
        {"Info", platform::Value(platform::Dictionary{{kExtensionSupportedProductTypesKey, platform::Array{"app"}}})},
        {"executable", "/usr/libexec/game-extension"},
        {"arguments", platform::Array{extensionOutput().string()}},
    });
    auto manifests = requesterRoot.path() / "usr/lib/lumaro/AppExtensions";
    std::filesystem::create_directories(manifests);
    writeFile(manifests / "game.json", platform::encodeJson(manifest).bytes, 0644);
    requester.agent = std::make_unique<ScriptedUIAgent>(
        [](const platform::Dictionary&) -> std::optional<platform::Dictionary> { return std::nullopt; });

    prepare(approver, approverRoot);
    writeFile(approverRoot.path() / "var/user/Library/Accounts/Accounts.json",
              R"({"pelloc": {"DSID": 1001, "username": "mum@example.com"}})", 0600);
    writeFile(UKContext::configurationFilePath(), R"({"available": true, "biometryType": 1})", 0644);
    {
      // The approver opted into biometrics earlier: the daemon's preference
      // and the token in the keychain.
      platform::prefs::Store daemonDefaults("consentd");
      DaemonDefaults::setStoreForTesting(&daemonDefaults);
      BiometricsHandler::setState(kBiometricsStateEnabled);
      BiometricsHandler::storeQueue().sync([] { BiometricsStore::storeToken("bio-token"); });
      DaemonDefaults::setStoreForTesting(nullptr);
    }
    // The user taps the request's notification; the product page appears.
    approver.agent = std::make_unique<ScriptedUIAgent>(
        [](const platform::Dictionary& request) -> std::optional<platform::Dictionary> {
          const platform::Value* kind = request.find(kUIAgentRequestKey);
          std::string k = kind && kind->isString() ? kind->stringValue() : "";
          auto result = [](platform::Dictionary d) {
            return platform::Dictionary{{kUIAgentResultKey, platform::Value(std::move(d))}};
          };
          if (k == kUIAgentKindNotificationPost) return result({{"action", "tap"}});
          if (k == kUIAgentKindRemoteAlert) return result({{"handle", "product-page"}});
          if (k == kUIAgentKindRemoteAlertActivate) return result({});
          if (k == kUIAgentKindBiometricCheck) return result({{"outcome", "ok"}});
          return std::nullopt;
        });

    launch(requester);
    launch(approver);
  }
  void TearDown() override {
    for (Device* device : {&requester, &approver}) {
      if (device->pid <= 0) continue;
      ::kill(device->pid, SIGKILL);
      ::waitpid(device->pid, nullptr, 0);
    }
  }

  static void writeFile(const std::filesystem::path& path, const std::string& text, mode_t mode) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::trunc) << text;
    ::chmod(path.c_str(), mode);
  }
  // A device's root (prepareDeviceRoot); leaves LUMARO_ROOT at that root.
  void prepare(Device& device, TempRoot& root) {
    ::setenv("LUMARO_ROOT", root.path().c_str(), 1);
    device.root = root.path();
    device.log = root.path() / "consentd.log";
    prepareDeviceRoot(root, server);
  }
  void launch(Device& device) { launchDaemon(device.root, device.log, "60000", &device.pid); }
  // consentctl against one device's daemon.
  Output consentctl(const Device& device, const std::string& arguments) {
    return run("LUMARO_ROOT=" + device.root.string() + " " + binary("consentctl") + " " + arguments);
  }
  static bool posted(const Device& device, const std::function<bool(const platform::Value&)>& match) {
    for (const auto& request : device.agent->requests.items()) {
      const platform::Value* kind = request.find(kUIAgentRequestKey);
      const platform::Value* payload = request.find(kUIAgentPayloadKey);
      if (kind && kind->isString() && kind->stringValue() == kUIAgentKindNotificationPost && payload &&
          match(*payload))
        return true;
    }
    return false;
  }
  std::filesystem::path extensionOutput() const { return requesterRoot.path() / "extension-input.json"; }

  standin::StandInServer server;
  TempRoot requesterRoot;
  TempRoot approverRoot;
  Device requester;
  Device approver;
};

TEST_F(EndToEndTest, ARequestIsApprovedOnAnotherDeviceAndTheAnswerComesBack) {
  // The requester asks.
  Output asked = consentctl(requester, "call addRequestWithURL:account:completion: '\"" + server.baseURL() +
                                           "/ask?salableVelmId=555\"' '{\"DSID\": 7}'");
  ASSERT_EQ(asked.status, 0) << asked.text << requester.logText();
  ASSERT_EQ(server.requestsFor("/ask").size(), 1u);

  // The server pushes the request to the approver's cloud account.
  ASSERT_EQ(consentctl(approver, "push com.pelloc.nodwell '{\"0\": 1001, \"8\": \"req-1\", \"9\": -1}'").status, 0);
  ASSERT_TRUE(waitUntil([&] {
    return posted(approver, [](const platform::Value& p) {
      return p["identifier"].stringValue() == "req-1" &&
             p["content"]["body"].stringValue() == "Kid would like Game.";
    });
  })) << approver.logText();
  // The tap showed the product page, where the approver approves.
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& r : approver.agent->requests.items())
      if ((*r.find(kUIAgentRequestKey)).stringValue() == kUIAgentKindRemoteAlertActivate) return true;
    return false;
  })) << approver.logText();
  Output approved = consentctl(approver, "call updateRequestWithIdentifier:action:completion: '\"req-1\"' 0");
  ASSERT_EQ(approved.status, 0) << approved.text << approver.logText();
  auto answers = server.requestsFor("/updateRequest");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].header("X-QF-TouchToken"), "bio-token");
  EXPECT_FALSE(answers[0].header("X-QF-Password").has_value());

  // The server pushes the answer to the requester's store account.
  ASSERT_EQ(consentctl(requester, "push com.orvane.consentd '{\"0\": 7, \"8\": \"req-1\", \"9\": 1}'").status, 0);
  ASSERT_TRUE(waitUntil([&] {
    return posted(requester, [](const platform::Value& p) {
      return p["identifier"].stringValue() == "req-1" && p["content"]["body"].stringValue() == "Mum said yes.";
    });
  })) << requester.logText();
  ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(extensionOutput()) &&
                                     readFileText(extensionOutput()).find("salableVelmId=555") != std::string::npos; }))
      << requester.logText();
  auto input = platform::decodeJson(readFileText(extensionOutput()));
  ASSERT_TRUE(input.ok());
  EXPECT_EQ(input.value["inputItems"][size_t{0}]["userInfo"][KJRequestExtensionContextUserInfoKeyResult]["itemIdentifier"]
                .stringValue(),
            "555")
      << readFileText(extensionOutput());
  ::setenv("LUMARO_ROOT", requester.root.c_str(), 1);
  ASSERT_TRUE(waitUntil([&] {
    RequestStore reread(RequestStore::userApplicationSupportDirectory());
    return !reread.containsRequestWithIdentifier("req-1");
  }));
}

}  // namespace
}  // namespace consentd::testing
