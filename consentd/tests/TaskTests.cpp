// The daemon's request tasks: answering with the token-retry rule and the
// payload checks of the remote-notification tasks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <mutex>

#include "consentd/Credmesh/RYAuthenticationController.h"
#include "consentd/Daemon/ApproverRemoteNotificationTask.h"
#include "consentd/Daemon/BiometricsHandler.h"
#include "consentd/Daemon/BiometricsStore.h"
#include "consentd/Daemon/DaemonDefaults.h"
#include "consentd/Daemon/FamilyPermissionService.h"
#include "consentd/Daemon/LocalNotificationHandler.h"
#include "consentd/Daemon/LocalApproveRequestTask.h"
#include "consentd/Daemon/PostRequestTask.h"
#include "consentd/Daemon/RemoteNotificationHandler.h"
#include "consentd/Daemon/RequestStore.h"
#include "consentd/Daemon/ResetApproverAccountTask.h"
#include "consentd/Daemon/ResetRequesterAccountTask.h"
#include "consentd/Nodwell/KJDefaults.h"
#include "consentd/Daemon/RequesterRemoteNotificationTask.h"
#include "consentd/Daemon/URLSession.h"
#include "consentd/Daemon/UpdateRequestTask.h"
#include "consentd/Hearthring/DVRegisterPushTokenRequest.h"
#include "consentd/Keychain/Keychain.h"
#include "consentd/Mercuvo/PVMAccountStore.h"
#include "consentd/Unlockr/UKContext.h"
#include "consentd/tests/TestSupport.h"
#include "consentd/tools/StandInServer.h"
#include "platform/clock/Clock.h"
#include "platform/log/Log.h"

namespace consentd {
namespace {

using standin::Reply;
using standin::StandInServer;
using testing::ScriptedUIAgent;
using testing::TempRoot;

constexpr uint64_t kMinute = 60'000'000'000;

std::optional<KJError> outcome(const std::shared_ptr<PVMTask>& task) {
  KJError error(-1, "", "");
  std::optional<bool> ok = task->perform()->resultWithError(&error);
  if (ok) return std::nullopt;
  return error;
}

class TaskTest : public ::testing::Test {
 protected:
  TaskTest()
      : agent([](const platform::Dictionary& request) -> std::optional<platform::Dictionary> {
          const platform::Value* kind = request.find(kUIAgentRequestKey);
          std::string k = kind && kind->isString() ? kind->stringValue() : "";
          if (k == kUIAgentKindBiometricCheck)
            return platform::Dictionary{{kUIAgentResultKey, platform::Value(platform::Dictionary{{"outcome", "ok"}})}};
          if (k == kUIAgentKindPasswordPrompt)
            return platform::Dictionary{
                {kUIAgentResultKey,
                 platform::Value(platform::Dictionary{{"username", "parent@example.com"}, {"password", "s3cret"}})}};
          return std::nullopt;
        }) {}

  void SetUp() override {
    root.installStrings();
    root.writeServerBag(server.baseURL(), ".orvane.test");
    URLSession::sharedSession()->setCAFile(server.caFile());
    FamilyPermissionService::setWaitLimits(kMinute, kMinute);
    RYAuthenticationController::setCAFile(server.caFile());
    writeFile(RYAuthenticationController::configurationFilePath(),
              R"({"signInURL": ")" + server.baseURL() + R"(/signIn"})", 0644);
    writeFile(UKContext::configurationFilePath(), R"({"available": true, "biometryType": 1})", 0644);
    writeFile(PVMAccountStore::accountsFilePath(), R"({"pelloc": {"DSID": 1001, "username": "parent@example.com"}})",
              0600);
    prefs = std::make_unique<platform::prefs::Store>("consentd-tests", root.path() / "prefs");
    DaemonDefaults::setStoreForTesting(prefs.get());
    // The daemon's singletons follow this test's root.
    RequestStore::sharedStore().reloadForTesting();
  }
  void TearDown() override {
    DaemonDefaults::setStoreForTesting(nullptr);
    RYAuthenticationController::setCAFile("");
  }
  static void writeFile(const std::filesystem::path& path, const std::string& text, mode_t mode) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::trunc) << text;
    ::chmod(path.c_str(), mode);
  }

  TempRoot root;
  StandInServer server;
  std::unique_ptr<platform::prefs::Store> prefs;
  ScriptedUIAgent agent;
};

TEST_F(TaskTest, ARefusedTokenIsTriedOnceThenThePassword) {
  BiometricsHandler::setState(kBiometricsStateEnabled);
  BiometricsHandler::storeQueue().sync([] { BiometricsStore::storeToken("bio-token"); });
  server.script("/signIn", Reply{200, R"({"DSID": 1001, "username": "parent@example.com"})"});
  server.script("/updateRequest", Reply{200, R"({"status": 1, "errorNumber": 1})"});
  std::optional<KJError> error = outcome(std::make_shared<UpdateRequestTask>("request-1", 0));
  ASSERT_TRUE(error.has_value());
  auto answers = server.requestsFor("/updateRequest");
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].header("X-QF-TouchToken"), "bio-token");
  EXPECT_FALSE(answers[0].header("X-QF-Password").has_value());
  EXPECT_EQ(answers[1].header("X-QF-Password"), "s3cret");
  EXPECT_FALSE(answers[1].header("X-QF-TouchToken").has_value());
}

TEST_F(TaskTest, AnAcceptedAnswerWithoutATokenIsSentOnce) {
  BiometricsHandler::setState(kBiometricsStateDeclined);
  server.script("/signIn", Reply{200, R"({"DSID": 1001, "username": "parent@example.com"})"});
  server.script("/updateRequest", Reply{200, R"({"status": 1, "errorNumber": 3710})"});
  EXPECT_FALSE(outcome(std::make_shared<UpdateRequestTask>("request-2", 1)).has_value());
  EXPECT_EQ(server.requestsFor("/updateRequest").size(), 1u);
}

// "Posted" means the request is on disk; a store that cannot be written
// makes the post fail instead.
TEST_F(TaskTest, APostIsConfirmedOnlyOnceItsRequestIsStored) {
  server.script("/ask", Reply{200, R"({"requestId": "req-5", "salableVelmId": 555})"});
  PVMAccount account{7, "kid", std::nullopt, std::nullopt};
  URL url = *URL::parse(server.baseURL() + "/ask");
  RequestStore stored(root.path() / "support");
  EXPECT_FALSE(outcome(std::make_shared<PostRequestTask>(url, account, stored)).has_value());
  EXPECT_TRUE(RequestStore(root.path() / "support").containsRequestWithIdentifier("req-5"));

  std::ofstream(root.path() / "blocked") << "a file where the folder should be";
  RequestStore blocked(root.path() / "blocked");
  std::optional<KJError> error = outcome(std::make_shared<PostRequestTask>(url, account, blocked));
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->message(), "The posted request could not be stored");
  // Refused, and not kept in memory either: a local approval of its item
  // must not find it.
  EXPECT_FALSE(blocked.containsRequestWithIdentifier("req-5"));
}

// A local approval reaches the server only when the store can be written
// (the approved request must stay stored until its push removes it), and
// a write that failed earlier does not fail a later approval once the
// store can be written again.
TEST_F(TaskTest, ALocalApprovalCallsTheServerOnlyWhenTheStoreCanBeWritten) {
  server.script("/signIn", Reply{200, R"({"DSID": 1001, "username": "parent@example.com"})"});
  server.script("/updateRequest", Reply{200, R"({"status": 0})"});
  server.script("/ask", Reply{200, R"({"requestId": "req-new", "salableVelmId": 777})"});
  RequestStore store(root.path() / "support");
  ASSERT_TRUE(store.flush(store.storeRequestWithItemIdentifier("555", "req-stored")));
  const auto folder = root.path() / "support/Nodwell";
  auto block = [&] {
    std::filesystem::rename(folder, root.path() / "aside");
    std::ofstream(folder) << "in the way";
  };
  auto unblock = [&] {
    std::filesystem::remove(folder);
    std::filesystem::rename(root.path() / "aside", folder);
  };
  block();
  std::optional<KJError> refused = outcome(std::make_shared<LocalApproveRequestTask>("555", store));
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->title(), "Store error");
  EXPECT_TRUE(server.requestsFor("/updateRequest").empty());
  // A post refused by the store, then room again: an approval of the
  // stored item is answered as the server answered it.
  PVMAccount account{7, "kid", std::nullopt, std::nullopt};
  std::optional<KJError> post =
      outcome(std::make_shared<PostRequestTask>(*URL::parse(server.baseURL() + "/ask"), account, store));
  ASSERT_TRUE(post.has_value());
  EXPECT_EQ(post->title(), "Store error");
  unblock();
  std::optional<KJError> approved = outcome(std::make_shared<LocalApproveRequestTask>("555", store));
  EXPECT_FALSE(approved.has_value()) << approved->description();
  EXPECT_EQ(server.requestsFor("/updateRequest").size(), 1u);
  EXPECT_EQ(RequestStore(root.path() / "support").requestIdentifierWithItemIdentifier("555"), "req-stored");
}

TEST_F(TaskTest, RemotePayloadChecks) {
  struct Case {
    const char* name;
    platform::Dictionary payload;
    bool approver;
    const char* message;  // nullptr: success
  };
  std::vector<Case> cases = {
      {"no status", {{"8", "r"}}, true, "Could not retrieve request status."},
      {"identifier a number", {{"8", 5}, {"9", -1}}, true, "Could not retrieve request identifier."},
      {"unknown status", {{"8", "r"}, {"9", 5}}, true, nullptr},
      {"status text", {{"8", "r"}, {"9", "-3"}}, true, nullptr},
      {"requester pending", {{"8", "r"}, {"9", -1}}, false, nullptr},
      {"requester no status", {{"8", "r"}, {"9", "x"}}, false, "Could not retrieve request status."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Value payload(c.payload);
    std::shared_ptr<PVMTask> task;
    if (c.approver)
      task = std::make_shared<ApproverRemoteNotificationTask>(payload);
    else
      task = std::make_shared<RequesterRemoteNotificationTask>(payload);
    std::optional<KJError> error = outcome(task);
    if (c.message) {
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->code(), 3);
      EXPECT_EQ(error->message(), c.message);
    } else {
      EXPECT_FALSE(error.has_value()) << error->description();
    }
  }
  EXPECT_TRUE(server.requests().empty());
}

Request requestWithStatus(const char* identifier, int64_t status) {
  return Request(platform::clock::calendarSeconds(), identifier, "555", RequestLocalizations("Approve", "Body", "Decline", "Title"), false,
                 std::nullopt, std::nullopt, std::nullopt, status);
}

TEST_F(TaskTest, ResetsDismissTheirRolesNotificationsAndClearTheirFlags) {
  LocalNotificationHandler& notifications = LocalNotificationHandler::sharedHandler();
  notifications.start();
  auto shownIdentifiers = [&] {
    std::vector<std::string> ids;
    for (const Request& r : notifications.presentedRequests()) ids.push_back(r.identifier());
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  for (auto [id, status] : {std::pair{"pending", -1}, {"declined", 0}, {"approved", 1}})
    notifications.presentNotificationWithRequest(requestWithStatus(id, status), true);
  ASSERT_TRUE(testing::waitUntil([&] { return shownIdentifiers().size() == 3; }));
  RequestStore::sharedStore().storeRequestWithItemIdentifier("555", "approved");
  KJDefaults::setIsApprover(true);
  KJDefaults::setIsRequester(true);

  EXPECT_FALSE(outcome(std::make_shared<ResetApproverAccountTask>()).has_value());
  ASSERT_TRUE(testing::waitUntil([&] { return shownIdentifiers().size() == 2; }));
  EXPECT_EQ(shownIdentifiers(), (std::vector<std::string>{"approved", "declined"}));
  EXPECT_FALSE(KJDefaults::isApprover());
  EXPECT_TRUE(KJDefaults::isRequester());
  EXPECT_TRUE(RequestStore::sharedStore().containsRequestWithIdentifier("approved"));

  EXPECT_FALSE(outcome(std::make_shared<ResetRequesterAccountTask>()).has_value());
  ASSERT_TRUE(testing::waitUntil([&] { return shownIdentifiers().empty(); }));
  EXPECT_FALSE(KJDefaults::isRequester());
  EXPECT_FALSE(RequestStore::sharedStore().containsRequestWithIdentifier("approved"));
}

// Pushes through the delegate port, from this process as the broker.
class PushRoutingTest : public TaskTest {
 protected:
  void SetUp() override {
    TaskTest::SetUp();
    root.writeIdentities({{kHBXBrokerEntitlement, true}});
    writeFile(PVMAccountStore::accountsFilePath(),
              R"({"sondrel": {"wareport": {"DSID": 7, "username": "kid"}, "books": {"DSID": 8, "username": "kid"}}})",
              0600);
    LocalNotificationHandler::sharedHandler().start();
    RemoteNotificationHandler::sharedHandler().restartForTesting();
    RequestStore::sharedStore().storeRequestWithItemIdentifier("555", "request-9");
  }
  void push(const char* topic, platform::Dictionary userInfo) {
    auto connection = platform::ipc::Connection::toService(kNamedDelegatePort);
    connection->setEventHandler([](const platform::ipc::Event&) {});
    connection->resume();
    platform::ipc::Message message;
    message.set("topic", platform::Value(topic));
    message.set("userInfo", platform::Value(std::move(userInfo)));
    ASSERT_TRUE(connection->send(std::move(message)));
    fConnections.push_back(connection);
  }
  std::vector<std::shared_ptr<platform::ipc::Connection>> fConnections;
};

TEST_F(PushRoutingTest, AnAnswerReachesTheRequesterAndTheRequestLeavesTheStore) {
  server.script("/getRequestInfo",
                Reply{200, R"({"requestInfo": {"velmId": 555, "declinedString": "No.", "approverFirstName": "Mum"}})"});
  push(kStoreTopic, {{"0", 8}, {"8", "request-9"}, {"9", 0}});
  ASSERT_TRUE(testing::waitUntil([] { return !LocalNotificationHandler::sharedHandler().presentedRequests().empty(); }));
  auto shown = LocalNotificationHandler::sharedHandler().presentedRequests();
  EXPECT_EQ(shown[0].identifier(), "request-9");
  EXPECT_EQ(shown[0].status(), 0);
  // The request leaves the store once the answer was presented.
  EXPECT_TRUE(testing::waitUntil([] { return !RequestStore::sharedStore().containsRequestWithIdentifier("request-9"); }));
}

TEST_F(PushRoutingTest, AFailedFetchKeepsTheRequestForALaterPush) {
  server.script("/getRequestInfo", Reply{500, "{}"});
  push(kStoreTopic, {{"8", "request-9"}, {"9", 1}});
  ASSERT_TRUE(server.waitForRequests(1));
  // The task has ended once a second push for another request is routed.
  push(kStoreTopic, {{"8", "unknown"}, {"9", 1}});
  ASSERT_TRUE(testing::waitUntil([&] { return server.requestsFor("/getRequestInfo").size() == 1; }));
  EXPECT_TRUE(RequestStore::sharedStore().containsRequestWithIdentifier("request-9"));
  EXPECT_TRUE(LocalNotificationHandler::sharedHandler().presentedRequests().empty());
}

TEST_F(PushRoutingTest, PushesForOtherAccountsOrDevicesAreDropped) {
  push(kStoreTopic, {{"0", 9}, {"8", "request-9"}, {"9", 1}});  // no such store account
  push(kStoreTopic, {{"0", 8.5}, {"8", "request-9"}, {"9", 1}});  // not an account identifier
  push(kApproverTopic, {{"8", "request-9"}, {"9", -1}});         // no cloud account
  // A last push that is fetched tells that the ones before were routed.
  server.script("/getRequestInfo", Reply{500, "{}"});
  push(kStoreTopic, {{"0", 7}, {"8", "request-9"}, {"9", 1}});
  ASSERT_TRUE(server.waitForRequests(1));
  EXPECT_EQ(server.requests().size(), 1u);
}


// The push token is registered with the family-sharing service, which this
// process serves, only in the development environment and only with a
// signed-in cloud account.
class TokenRegistrationTest : public TaskTest {
 protected:
  void SetUp() override {
    TaskTest::SetUp();
    root.writeIdentities({{kHBXBrokerEntitlement, true}, {kDVRegistrationServiceEntitlement, true}});
    ASSERT_EQ(Keychain::add(KeychainQuery{kPVMAccountPasswordService, "1001", std::nullopt}, "cloud-secret"),
              kKeychainSuccess);
    fService = platform::ipc::Listener::forService(kDVRegistrationServiceName);
    ASSERT_NE(fService, nullptr);
    fService->setTargetQueue(fQueue);
    fService->setEventHandler([this](const platform::ipc::Event& event) {
      if (!event.isConnection()) return;
      auto connection = event.connection;
      std::weak_ptr<platform::ipc::Connection> weak = connection;
      connection->setTargetQueue(fQueue);
      connection->setEventHandler([this, weak](const platform::ipc::Event& e) {
        auto c = weak.lock();
        if (!e.isMessage() || !c) return;
        registrations.push(e.message.dictionary());
        if (auto reply = e.message.createReply()) c->send(std::move(*reply));
      });
      connection->resume();
    });
    fService->resume();
    RemoteNotificationHandler::sharedHandler().restartForTesting();
  }
  void TearDown() override {
    fService->cancel();
    TaskTest::TearDown();
  }
  // Sends the token, then a push on a topic that is not enabled: one
  // connection's deliveries are handled in order on the handler's queue, so
  // once that push is logged as dropped, the token's handling is over.
  void deliverToken(const std::string& token, platform::log::Capture& capture) {
    auto connection = platform::ipc::Connection::toService(kNamedDelegatePort);
    connection->setEventHandler([](const platform::ipc::Event&) {});
    connection->resume();
    platform::ipc::Message message;
    message.set("publicToken", platform::Value::ofData(token));
    ASSERT_TRUE(connection->send(std::move(message)));
    const std::string barrier = "test.after-" + token;
    platform::ipc::Message after;
    after.set("topic", barrier);
    ASSERT_TRUE(connection->send(std::move(after)));
    fConnections.push_back(connection);
    ASSERT_TRUE(testing::waitUntil([&] { return capture.contains("Dropping a push on a topic not enabled: " + barrier); }));
  }

  platform::dispatch::Queue fQueue = platform::dispatch::Queue::serial("test.hearthring");
  std::shared_ptr<platform::ipc::Listener> fService;
  std::vector<std::shared_ptr<platform::ipc::Connection>> fConnections;
  testing::Inbox<platform::Dictionary> registrations;
};

TEST_F(TokenRegistrationTest, TheDevelopmentEnvironmentRegistersTheTokenWithTheCloudAccount) {
  platform::log::Capture capture;
  deliverToken("token-1", capture);  // production: logged only
  ASSERT_TRUE(capture.contains("Received public token"));
  ASSERT_TRUE(prefs->setValue("HBXDevelopmentEnvironment", platform::Value(true)));
  deliverToken("token-2", capture);
  ASSERT_TRUE(registrations.waitFor(1));
  ASSERT_TRUE(testing::waitUntil([&] { return capture.contains("Registered cloud push token succesfully"); }));
  auto sent = registrations.items();
  ASSERT_EQ(sent.size(), 1u);
  const platform::Value* token = sent[0].find("pushToken");
  ASSERT_TRUE(token && token->isData());
  EXPECT_EQ(std::string(token->dataValue()->begin(), token->dataValue()->end()), "token-2");
  EXPECT_EQ(sent[0].find("usernameOrDSID")->stringValue(), "parent@example.com");
  EXPECT_EQ(sent[0].find("passwordOrToken")->stringValue(), "cloud-secret");
  EXPECT_EQ(capture.count("Received public token"), 2u);
  EXPECT_FALSE(capture.contains("cloud-secret"));
}

TEST_F(TokenRegistrationTest, NoCloudAccountOrAnUnentitledServiceGetsNoCredentials) {
  ASSERT_TRUE(prefs->setValue("HBXDevelopmentEnvironment", platform::Value(true)));
  platform::log::Capture capture;
  ::unlink(PVMAccountStore::accountsFilePath().c_str());
  deliverToken("token-3", capture);
  ASSERT_TRUE(testing::waitUntil([&] { return capture.contains("no active Pelloc account"); }));

  writeFile(PVMAccountStore::accountsFilePath(), R"({"pelloc": {"DSID": 1001, "username": "parent@example.com"}})",
            0600);
  root.writeIdentities({{kHBXBrokerEntitlement, true}});
  deliverToken("token-4", capture);
  ASSERT_TRUE(testing::waitUntil([&] { return capture.contains("Failed to register cloud push token"); }));
  EXPECT_TRUE(capture.contains("not entitled"));
  EXPECT_EQ(registrations.items().size(), 0u);
}

}  // namespace
}  // namespace consentd
