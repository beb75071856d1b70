// Users for answers: the biometric token, the password prompt checked by the
// sign-in endpoint, the remembered in-person approver, and the in-person
// approval task against the stand-in server.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <mutex>

#include "consentd/Credmesh/RYAuthenticationController.h"
#include "consentd/Daemon/BiometricsHandler.h"
#include "consentd/Daemon/BiometricsStore.h"
#include "consentd/Daemon/DaemonDefaults.h"
#include "consentd/Daemon/FamilyPermissionService.h"
#include "consentd/Daemon/LocalApproveRequestTask.h"
#include "consentd/Daemon/RequestStore.h"
#include "consentd/Daemon/URLSession.h"
#include "consentd/Daemon/UserProvider.h"
#include "consentd/Mercuvo/PVMAccountStore.h"
#include "consentd/Mercuvo/PVMErrors.h"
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

std::string kindOf(const platform::Dictionary& request) {
  const platform::Value* kind = request.find(kUIAgentRequestKey);
  return kind && kind->isString() ? kind->stringValue() : "";
}

platform::Dictionary result(platform::Dictionary d) {
  return platform::Dictionary{{kUIAgentResultKey, platform::Value(std::move(d))}};
}

class CredentialsTest : public ::testing::Test {
 protected:
  CredentialsTest()
      : agent([this](const platform::Dictionary& request) -> std::optional<platform::Dictionary> {
          std::string kind = kindOf(request);
          if (kind == kUIAgentKindBiometricCheck) return result(platform::Dictionary{{"outcome", "ok"}});
          if (kind == kUIAgentKindPasswordPrompt) {
            std::lock_guard lock(fMutex);
            return fPromptAnswer;
          }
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
    prefs = std::make_unique<platform::prefs::Store>("consentd-tests", root.path() / "prefs");
    DaemonDefaults::setStoreForTesting(prefs.get());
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
  void writeAccount() {
    writeFile(PVMAccountStore::accountsFilePath(), R"({"pelloc": {"DSID": 1001, "username": "parent@example.com"}})",
              0600);
  }
  void answerPrompt(std::optional<platform::Dictionary> answer) {
    std::lock_guard lock(fMutex);
    fPromptAnswer = std::move(answer);
  }
  std::vector<platform::Value> prompts() {
    std::vector<platform::Value> found;
    for (const auto& r : agent.requests.items())
      if (kindOf(r) == kUIAgentKindPasswordPrompt) found.push_back(*r.find(kUIAgentPayloadKey));
    return found;
  }

  TempRoot root;
  StandInServer server;
  std::unique_ptr<platform::prefs::Store> prefs;
  std::mutex fMutex;
  std::optional<platform::Dictionary> fPromptAnswer;  // guarded by fMutex
  ScriptedUIAgent agent;
};

TEST_F(CredentialsTest, RemoteApproveUsesTheBiometricTokenWithoutAPrompt) {
  writeAccount();
  BiometricsHandler::setState(kBiometricsStateEnabled);
  BiometricsHandler::storeQueue().sync([] { BiometricsStore::storeToken("bio-token"); });
  KJError error(-1, "", "");
  std::optional<User> user = UserProvider::primaryPellocUserWithAction(0)->resultWithError(&error);
  ASSERT_TRUE(user.has_value()) << error.description();
  EXPECT_EQ(*user, User("1001", "parent@example.com", std::nullopt, "bio-token"));
  EXPECT_TRUE(prompts().empty());
}

TEST_F(CredentialsTest, RemoteDeclineWithoutBiometricsPromptsForTheAccountsPassword) {
  writeAccount();
  BiometricsHandler::setState(kBiometricsStateDeclined);
  server.script("/signIn", Reply{200, R"({"DSID": 1001, "username": "parent@example.com"})"});
  // The user cannot change the offered name, whatever the agent sends.
  answerPrompt(result(platform::Dictionary{{"username", "someone-else"}, {"password", "s3cret"}}));
  platform::log::Capture capture;
  KJError error(-1, "", "");
  std::optional<User> user = UserProvider::primaryPellocUserWithAction(1)->resultWithError(&error);
  ASSERT_TRUE(user.has_value()) << error.description();
  EXPECT_EQ(*user, User("1001", "parent@example.com", "s3cret", std::nullopt));
  auto shown = prompts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]["title"].stringValue(), "Decline Purchase");
  EXPECT_EQ(shown[0]["reason"].stringValue(), "Enter the password for parent@example.com.");
  EXPECT_EQ(shown[0]["username"].stringValue(), "parent@example.com");
  EXPECT_FALSE(shown[0]["usernameEditable"].boolValue());
  auto signIns = server.requestsFor("/signIn");
  ASSERT_EQ(signIns.size(), 1u);
  EXPECT_EQ(signIns[0].method, "POST");
  EXPECT_EQ(signIns[0].header("X-Credmesh-Username"), "parent@example.com");
  EXPECT_EQ(signIns[0].header("X-Credmesh-Password"), "s3cret");
  EXPECT_TRUE(capture.contains("UserProvider: Failed to retreive biometrics token. Error:"));
  for (const auto& message : capture.messages()) EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
}

// A password typed into, or a biometric check passed by, a process that
// serves the agent's name without the agent's entitlement counts for
// nothing.
TEST_F(CredentialsTest, AnAgentTheRegistryDoesNotEntitleIsNotTrusted) {
  writeAccount();
  BiometricsHandler::setState(kBiometricsStateEnabled);
  BiometricsHandler::storeQueue().sync([] { BiometricsStore::storeToken("bio-token"); });
  answerPrompt(result(platform::Dictionary{{"username", "parent@example.com"}, {"password", "s3cret"}}));
  server.script("/signIn", Reply{200, R"({"DSID": 1001, "username": "parent@example.com"})"});
  root.writeIdentities({}, false);
  KJError error(-1, "", "");
  EXPECT_FALSE(UserProvider::primaryPellocUserWithAction(0)->resultWithError(&error).has_value());
  EXPECT_EQ(error.message(), "Authentication failed");
  bool untrusted = false;
  for (const KJError* e = &error; e; e = e->underlying())
    untrusted |= e->domain() == kMercuvoErrorDomain && e->code() == kPVMErrorUIAgentUntrusted;
  EXPECT_TRUE(untrusted) << error.description();
  EXPECT_TRUE(server.requestsFor("/signIn").empty());
}

TEST_F(CredentialsTest, PromptFailures) {
  writeAccount();
  struct Case {
    const char* name;
    std::optional<platform::Dictionary> answer;
    Reply signIn;
    const char* message;
    std::optional<int64_t> underlyingCode;
  };
  std::vector<Case> cases = {
      {"cancelled", result(platform::Dictionary{{"outcome", "cancel"}}), Reply{200, "{}"}, "Authentication failed",
       kRYErrorUserCancelled},
      {"wrong password", result(platform::Dictionary{{"password", "bad"}}), Reply{401, "{}"},
       "Authentication failed", kRYErrorAuthenticationFailed},
      {"no DSID", result(platform::Dictionary{{"password", "pw"}}), Reply{200, R"({"username": "u"})"},
       "Authenticated user but no DSID", std::nullopt},
      {"DSID no number", result(platform::Dictionary{{"password", "pw"}}),
       Reply{200, R"({"DSID": "12x", "username": "u"})"}, "Authenticated user but no DSID", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.script("/signIn", c.signIn);
    answerPrompt(c.answer);
    KJError error(-1, "", "");
    EXPECT_FALSE(UserProvider::primaryPellocUserWithAction(0)->resultWithError(&error).has_value());
    EXPECT_EQ(error.title(), "User error");
    EXPECT_EQ(error.message(), c.message);
    if (c.underlyingCode) {
      ASSERT_NE(error.underlying(), nullptr);
      EXPECT_EQ(error.underlying()->code(), *c.underlyingCode);
    }
  }
  ::unlink(PVMAccountStore::accountsFilePath().c_str());
  KJError error(-1, "", "");
  EXPECT_FALSE(UserProvider::primaryPellocUserWithAction(0)->resultWithError(&error).has_value());
  EXPECT_EQ(error.title(), "Account error");
  EXPECT_EQ(error.message(), "No active Pelloc account");
}

TEST_F(CredentialsTest, InPersonApprovalRemembersTheLastApprover) {
  server.script("/signIn", Reply{200, R"({"DSID": 77, "username": "mum@example.com"})"});
  server.script("/updateRequest", Reply{200, R"({"status": 0})"});
  RequestStore store(root.path() / "support");
  store.storeRequestWithItemIdentifier("item-1", "request-1");
  answerPrompt(result(platform::Dictionary{{"username", "mum@example.com"}, {"password", "pw1"}}));

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto task = std::make_shared<LocalApproveRequestTask>("item-1", store);
    KJError error(-1, "", "");
    EXPECT_TRUE(task->perform()->resultWithError(&error).has_value()) << error.description();
  }
  auto shown = prompts();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0]["title"].stringValue(), "Approve in Person");
  EXPECT_EQ(shown[0].find("username"), nullptr);
  EXPECT_TRUE(shown[0]["usernameEditable"].boolValue());
  EXPECT_EQ(shown[1]["username"].stringValue(), "mum@example.com");
  EXPECT_EQ(shown[1]["reason"].stringValue(), "Enter the password for mum@example.com to approve this purchase.");
  EXPECT_EQ(UserProvider::previousLocalApprovalUsername(), "mum@example.com");
  auto answers = server.requestsFor("/updateRequest");
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].header("X-QF-Password"), "pw1");
  EXPECT_EQ(answers[0].header("X-QF-DSID"), "77");
  // The request stays until the approval's push removes it.
  EXPECT_EQ(store.requestIdentifierWithItemIdentifier("item-1"), "request-1");
}

TEST_F(CredentialsTest, InPersonApprovalOfAnUnknownOrExpiredItemAsksNobody) {
  platform::clock::ScopedManualClock clock;
  RequestStore store(root.path() / "support");
  store.storeRequestWithItemIdentifier("old", "request-old");
  clock->setCalendarSeconds(clock->calendarSeconds() + 259200.0 + 1);
  for (const char* item : {"never-posted", "old"}) {
    SCOPED_TRACE(item);
    auto task = std::make_shared<LocalApproveRequestTask>(item, store);
    KJError error(-1, "", "");
    EXPECT_FALSE(task->perform()->resultWithError(&error).has_value());
    EXPECT_EQ(error.title(), "Local approval error");
    EXPECT_EQ(error.message(), "Request identifier for item identifier not found");
  }
  EXPECT_TRUE(prompts().empty());
}

TEST_F(CredentialsTest, FailedInPersonApprovalKeepsThePreviousApprover) {
  UserProvider::setPreviousLocalApprovalUsername("dad@example.com");
  server.script("/signIn", Reply{200, R"({"DSID": 78, "username": "dad@example.com"})"});
  server.script("/updateRequest", Reply{200, R"({"status": 1, "errorNumber": 3712})"});
  RequestStore store(root.path() / "support");
  store.storeRequestWithItemIdentifier("item-2", "request-2");
  answerPrompt(result(platform::Dictionary{{"outcome", "cancel"}}));
  auto task = std::make_shared<LocalApproveRequestTask>("item-2", store);
  KJError error(-1, "", "");
  EXPECT_FALSE(task->perform()->resultWithError(&error).has_value());
  EXPECT_EQ(error.message(), "Authentication failed");
  EXPECT_EQ(UserProvider::previousLocalApprovalUsername(), "dad@example.com");
  EXPECT_TRUE(server.requestsFor("/updateRequest").empty());

  answerPrompt(result(platform::Dictionary{{"username", "dad@example.com"}, {"password", "pw"}}));
  task = std::make_shared<LocalApproveRequestTask>("item-2", store);
  EXPECT_FALSE(task->perform()->resultWithError(&error).has_value());
  EXPECT_EQ(error.message(), "Server response contains error. Error code: 3712");
}

}  // namespace
}  // namespace consentd
