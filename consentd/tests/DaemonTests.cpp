// consentd as a process: its IPC service, its caller checks, the push
// delegate port and the idle exit, in a temporary root.
#include <signal.h>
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
#include "platform/core/ValueCodec.h"

namespace consentd::testing {
namespace {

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
  launch("300");
  ASSERT_EQ(run(binary("consentctl") + " call resetAccountWithType: 1").status, 0);
  int status = -1;
  ASSERT_TRUE(waitForExit(&status)) << logText();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(logHas("Reset requester account successfully")) << logText();
  EXPECT_TRUE(logHas("Stopping for idle-exit"));
  RequestStore reread(RequestStore::userApplicationSupportDirectory());
  EXPECT_FALSE(reread.containsRequestWithIdentifier("request-1"));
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
        "buyParams": "price=0&salableAdamId=555", "productType": "app",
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
                                     readFileText(extensionOutput()).find("salableAdamId=555") != std::string::npos; }))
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
