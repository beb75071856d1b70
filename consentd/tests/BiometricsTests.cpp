// The biometric opt-in, the token's keychain item and the keychain file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <mutex>
#include <thread>

#include "consentd/Daemon/BiometricsHandler.h"
#include "consentd/Daemon/BiometricsStore.h"
#include "consentd/Daemon/DaemonDefaults.h"
#include "consentd/Keychain/Keychain.h"
#include "consentd/Unlockr/UKContext.h"
#include "consentd/tests/TestSupport.h"
#include "platform/log/Log.h"

namespace consentd {
namespace {

using testing::ScriptedUIAgent;
using testing::readFileText;
using testing::TempRoot;
using testing::waitUntil;

constexpr const char* kToken = "TOKEN-d41d8cd98f00b204";

mode_t modeOf(const std::filesystem::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

platform::Dictionary result(platform::Dictionary d) {
  return platform::Dictionary{{kUIAgentResultKey, platform::Value(std::move(d))}};
}

std::string kindOf(const platform::Dictionary& request) {
  const platform::Value* kind = request.find(kUIAgentRequestKey);
  return kind && kind->isString() ? kind->stringValue() : "";
}

class BiometricsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root.installStrings();
    root.writeBag(platform::Value(platform::Dictionary{{"countryCode", "US"}, {"language-tag", "en-US"}}));
    writeBiometrics(true, 2);
    prefs = std::make_unique<platform::prefs::Store>("consentd-tests", root.path() / "prefs");
    DaemonDefaults::setStoreForTesting(prefs.get());
  }
  void TearDown() override { DaemonDefaults::setStoreForTesting(nullptr); }

  void writeBiometrics(bool available, int64_t type) {
    auto path = UKContext::configurationFilePath();
    std::filesystem::create_directories(path.parent_path());
    ASSERT_EQ(platform::writePropertyList(
                  path, platform::Value(platform::Dictionary{{"available", available}, {"biometryType", type}})),
              "");
  }
  static void drain() { BiometricsHandler::storeQueue().sync([] {}); }
  static size_t tokenItems() { return Keychain::count(KeychainQuery{kBiometricsTokenService, std::nullopt, {}}); }

  TempRoot root;
  std::unique_ptr<platform::prefs::Store> prefs;
};

TEST_F(BiometricsTest, OptInDialogAnswersSetTheStateAndStoreOnlyOnApproval) {
  struct Case {
    const char* name;
    bool agentRunning;
    std::optional<platform::Dictionary> answer;
    int64_t state;
    bool stored;
    const char* logged;
  };
  platform::Dictionary agentError{
      {kUIAgentErrorKey, platform::Value(platform::Dictionary{{"code", 1}, {"domain", "agent"}, {"title", "t"},
                                                              {"message", "cancelled"}})}};
  std::vector<Case> cases = {
      {"approve", true, ScriptedUIAgent::choose("1"), kBiometricsStateEnabled, true,
       "Saved biometrics token data to keychain"},
      {"decline", true, ScriptedUIAgent::choose("0"), kBiometricsStateDeclined, false, "Biometrics dialog declined"},
      {"no button named", true, ScriptedUIAgent::choose(std::nullopt), kBiometricsStateDeclined, false,
       "Biometrics dialog declined"},
      {"cancel", true, agentError, kBiometricsStateUndecided, false, "Biometrics dialog cancelled"},
      {"agent gone", false, std::nullopt, kBiometricsStateUndecided, false, "Biometrics dialog cancelled"},
  };
  // One agent for all cases (a new agent per case could meet the client's
  // connection to the last one before its end is noticed); "agent gone"
  // comes last and stops it.
  std::mutex mutex;
  std::optional<platform::Dictionary> answer;
  ScriptedUIAgent agent([&](const platform::Dictionary&) {
    std::lock_guard lock(mutex);
    return answer;
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BiometricsHandler::reset();
    drain();
    {
      std::lock_guard lock(mutex);
      answer = c.answer;
    }
    if (!c.agentRunning) agent.stop();
    size_t asked = agent.requests.items().size();
    platform::log::Capture capture;
    BiometricsHandler::storeToken(kToken);
    // The dialog's completion logs before it sets the state.
    ASSERT_TRUE(waitUntil([&] { return capture.contains(c.logged) && BiometricsHandler::state() == c.state; }));
    drain();
    EXPECT_EQ(tokenItems(), c.stored ? 1u : 0u);
    if (c.agentRunning) {
      ASSERT_EQ(agent.requests.items().size(), asked + 1);
      const platform::Value payload = *agent.requests.items().back().find(kUIAgentPayloadKey);
      EXPECT_EQ(payload["title"].stringValue(), "Use Gazelock for Purchase Approvals?");
      EXPECT_EQ(payload["buttons"][size_t{0}]["title"].stringValue(), "Not Now");
      EXPECT_EQ(payload["buttons"][size_t{1}]["title"].stringValue(), "Use");
    }
    for (const auto& message : capture.messages()) EXPECT_EQ(message.find(kToken), std::string::npos) << message;
  }
}

TEST_F(BiometricsTest, StoreRefusalsAskNothing) {
  ScriptedUIAgent agent([](const platform::Dictionary&) { return ScriptedUIAgent::choose("1"); });
  platform::log::Capture capture;
  BiometricsHandler::setState(kBiometricsStateDeclined);
  BiometricsHandler::storeToken(kToken);
  EXPECT_TRUE(capture.contains("Failed to store token as biometrics are not enabled"));
  writeBiometrics(false, 0);
  BiometricsHandler::setState(kBiometricsStateEnabled);
  BiometricsHandler::storeToken(kToken);
  EXPECT_TRUE(capture.contains("Failed to store token as biometrics are not supported"));
  drain();
  EXPECT_EQ(tokenItems(), 0u);
  EXPECT_TRUE(agent.requests.items().empty());
}

TEST_F(BiometricsTest, RetrievingTheToken) {
  struct Case {
    const char* name;
    bool available;
    int64_t state;
    bool tokenStored;
    const char* outcome;  // the agent's biometric check
    std::optional<std::string> token;
    const char* error;
  };
  std::vector<Case> cases = {
      {"not supported", false, kBiometricsStateEnabled, true, "ok", std::nullopt, "Biometrics are not supported"},
      {"declined", true, kBiometricsStateDeclined, true, "ok", std::nullopt, "Biometrics are not enabled"},
      {"undecided", true, kBiometricsStateUndecided, true, "ok", std::nullopt, "Biometrics are not enabled"},
      {"no token", true, kBiometricsStateEnabled, false, "ok", std::nullopt, "Biometrics token not found"},
      {"check passed", true, kBiometricsStateEnabled, true, "ok", kToken, ""},
      {"check cancelled", true, kBiometricsStateEnabled, true, "cancel", std::nullopt, "Biometrics token not found"},
      {"check failed", true, kBiometricsStateEnabled, true, "fail", std::nullopt, "Biometrics token not found"},
  };
  std::mutex mutex;
  std::string outcome;
  ScriptedUIAgent agent([&](const platform::Dictionary& request) -> std::optional<platform::Dictionary> {
    if (kindOf(request) != kUIAgentKindBiometricCheck) return std::nullopt;
    std::lock_guard lock(mutex);
    return result(platform::Dictionary{{"outcome", outcome}});
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeBiometrics(c.available, 1);
    BiometricsStore::removeToken();
    if (c.tokenStored) BiometricsStore::storeToken(kToken);
    BiometricsHandler::setState(c.state);
    {
      std::lock_guard lock(mutex);
      outcome = c.outcome;
    }
    KJError error(-1, "", "");
    std::optional<std::string> token = BiometricsHandler::retreiveTokenWithAction(0)->resultWithError(&error);
    EXPECT_EQ(token, c.token);
    if (!c.token) {
      EXPECT_EQ(error.title(), "Biometrics error");
      EXPECT_EQ(error.message(), c.error);
    }
  }
}

TEST_F(BiometricsTest, ResetForgetsTheChoiceAndTheToken) {
  BiometricsHandler::setState(kBiometricsStateEnabled);
  BiometricsHandler::storeToken(kToken);
  drain();
  ASSERT_EQ(tokenItems(), 1u);
  BiometricsHandler::reset();
  drain();
  EXPECT_EQ(BiometricsHandler::state(), kBiometricsStateUndecided);
  EXPECT_EQ(tokenItems(), 0u);
  // The choice persists in the preferences file.
  platform::prefs::Store reread("consentd-tests", root.path() / "prefs");
  EXPECT_EQ(reread.integerValue("biometricsState"), 0);
}

TEST_F(BiometricsTest, KeychainKeepsOneEncryptedItemInPrivateFiles) {
  ScriptedUIAgent agent([](const platform::Dictionary&) {
    return std::optional(result(platform::Dictionary{{"outcome", "ok"}}));
  });
  platform::log::Capture capture;
  BiometricsStore::removeToken();
  EXPECT_TRUE(capture.contains("BiometricsStore: Removed biometrics token data from keychain"));
  BiometricsStore::storeToken("first-token-value");
  BiometricsStore::storeToken(kToken);
  EXPECT_EQ(tokenItems(), 1u);
  EXPECT_EQ(BiometricsStore::retreiveTokenWithAction(1), kToken);

  std::string onDisk = readFileText(Keychain::itemsFilePath());
  EXPECT_FALSE(onDisk.empty());
  EXPECT_EQ(onDisk.find(kToken), std::string::npos);
  EXPECT_EQ(onDisk.find("first-token-value"), std::string::npos);
  EXPECT_EQ(modeOf(Keychain::itemsFilePath()), 0600u);
  EXPECT_EQ(modeOf(Keychain::deviceKeyPath()), 0600u);
  EXPECT_EQ(modeOf(Keychain::directory()), 0700u);
  for (const auto& message : capture.messages()) EXPECT_EQ(message.find(kToken), std::string::npos) << message;

  // The biometric check ran once, for the read.
  ASSERT_EQ(agent.requests.items().size(), 1u);
  EXPECT_EQ(kindOf(agent.requests.items()[0]), kUIAgentKindBiometricCheck);
}

// Items record their class as "unlockedDeviceBound"; an item kept by an
// earlier version under another name for the class is still found, and
// the next change writes it with today's value.
TEST_F(BiometricsTest, KeychainItemsCarryTheirAccessibilityAndEarlierFilesAreRead) {
  ASSERT_EQ(Keychain::add(KeychainQuery{"old", std::nullopt, {}}, "kept"), kKeychainSuccess);
  platform::DecodeResult stored = platform::decodeJson(readFileText(Keychain::itemsFilePath()));
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(stored.value[size_t{0}]["accessible"].stringValue(), "unlockedDeviceBound");
  std::string text = readFileText(Keychain::itemsFilePath());
  const size_t at = text.find("unlockedDeviceBound");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, std::string("unlockedDeviceBound").size(), "earlierClassName");
  std::ofstream(Keychain::itemsFilePath(), std::ios::trunc) << text;

  std::string data;
  EXPECT_EQ(Keychain::copyData(KeychainQuery{"old", std::nullopt, {}}, &data), kKeychainSuccess);
  EXPECT_EQ(data, "kept");
  ASSERT_EQ(Keychain::add(KeychainQuery{"new", std::nullopt, {}}, "data"), kKeychainSuccess);
  stored = platform::decodeJson(readFileText(Keychain::itemsFilePath()));
  ASSERT_TRUE(stored.ok());
  ASSERT_EQ(stored.value.arrayValue().size(), 2u);
  for (const auto& item : stored.value.arrayValue()) EXPECT_EQ(item["accessible"].stringValue(), "unlockedDeviceBound");
}

TEST_F(BiometricsTest, KeychainRefusesADeviceKeyOthersCanRead) {
  ASSERT_EQ(Keychain::add(KeychainQuery{"svc", std::nullopt, {}}, "data"), kKeychainSuccess);
  ::chmod(Keychain::deviceKeyPath().c_str(), 0644);
  std::string data;
  EXPECT_EQ(Keychain::copyData(KeychainQuery{"svc", std::nullopt, {}}, &data), kKeychainIO);
  EXPECT_EQ(Keychain::add(KeychainQuery{"other", std::nullopt, {}}, "data"), kKeychainIO);
  EXPECT_TRUE(data.empty());
}

TEST_F(BiometricsTest, KeychainDetectsTamperedItems) {
  ASSERT_EQ(Keychain::add(KeychainQuery{"svc", std::nullopt, {}}, "data"), kKeychainSuccess);
  EXPECT_EQ(Keychain::add(KeychainQuery{"svc", std::nullopt, {}}, "again"), kKeychainDuplicateItem);
  // An item moved to another service no longer decrypts.
  std::string text = readFileText(Keychain::itemsFilePath());
  auto at = text.find("\"svc\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 5, "\"svx\"");
  std::ofstream(Keychain::itemsFilePath(), std::ios::trunc) << text;
  std::string data;
  EXPECT_EQ(Keychain::copyData(KeychainQuery{"svx", std::nullopt, {}}, &data), kKeychainDecode);
  EXPECT_EQ(Keychain::remove(KeychainQuery{"nothing", std::nullopt, {}}), kKeychainItemNotFound);
}

}  // namespace
}  // namespace consentd
