#include "extensions/signonplug/RYTestData.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "extensions/signonplug/Platform/Credmesh.h"
#include "platform/core/Text.h"
#include "platform/core/ValueCodec.h"
#include "platform/log/Log.h"

using platform::Array;
using platform::Dictionary;
using platform::Value;
using signonplug::QNHTTPURLResponse;

namespace {

const Value& settings() {
  static const Value* loaded = [] {
    auto* value = new Value(Value::emptyDictionary());
    const auto path = RYTestData::settingsPath();
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    auto decoded = platform::decodeJson(text.str());
    if (!file || !decoded || !decoded.value.isDictionary()) {
      platform::log::handle("com.orvane.credmesh", "TestData")
          .fault("Cannot read the test data file %{public}s: %{public}s", path.c_str(),
                 decoded ? "not a dictionary" : decoded.error.c_str());
    } else {
      *value = std::move(decoded.value);
    }
    return value;
  }();
  return *loaded;
}

const Value& constant(std::string_view name) { return settings()["constants"][name]; }
std::string value(std::string_view name) { return settings()["values"][name].stringValue(); }
std::string str(std::string_view name) { return constant(name).stringValue(); }

QNHTTPURLResponse response(const std::string& path, std::vector<std::pair<std::string, std::string>> headers) {
  QNHTTPURLResponse response;
  response.url = "https://" + value("identityServiceHost") + path;
  response.statusCode = 200;
  response.httpVersion = "1.1";
  response.headerFields = std::move(headers);
  return response;
}

std::string dsidText() { return std::to_string(RYTestData::number(RYTestData::RYTestDSID)); }

// The headers of a completed account action.
std::vector<std::pair<std::string, std::string>> completionHeaders() {
  return {{"X-Orvane-RY-Action", "complete"},
          {"X-Orvane-RY-Auth-Type", "sa"},
          {"X-Orvane-Alternate-Id", str(RYTestData::RYTestAltDSID)},
          {"X-Orvane-DSID", dsidText()},
          {"X-Orvane-Session-Key", value("sessionKey")},
          {"X-Orvane-Encrypted-Session-Key", value("encryptedSessionKey")},
          {"X-Orvane-Identity-Token", str(RYTestData::RYTestIdentityToken)},
          {"X-Orvane-PE-Token", str(RYTestData::RYTestPETHeader)},
          {"Content-Type", "text/xml;charset=UTF-8"}};
}

Dictionary token(const std::string& text) { return Dictionary{{"token", text}, {"duration", 60}}; }
Dictionary serviceTokens() {
  return Dictionary{{"com.orvane.gs.keystead.pet", token(str(RYTestData::RYTestPET))},
                    {value("testTokenType"), token(str(RYTestData::RYTestShortToken))}};
}
Dictionary authorizationTokens() {
  return Dictionary{{"authCode", token(str(RYTestData::RYTestPET))},
                    {"IDToken", token(str(RYTestData::RYTestShortToken))}};
}
Value dsid() { return Value(RYTestData::number(RYTestData::RYTestDSID)); }

// Rotation of the test mode's app identity.
std::string nextEntry(std::string_view list, std::atomic<uint64_t>& counter) {
  static const Array* names = new Array(settings()["testMode"]["applicationNames"].arrayValue());
  static const Array* bundles = new Array(settings()["testMode"]["bundleIdentifiers"].arrayValue());
  const Array& entries = list == "applicationNames" ? *names : *bundles;
  const uint64_t taken = counter.fetch_add(1);
  if (entries.empty()) return {};
  return entries[taken % entries.size()].stringValue();
}
std::atomic<uint64_t> gNameCounter{0};
std::atomic<uint64_t> gBundleCounter{0};

}  // namespace

std::filesystem::path RYTestData::settingsPath() {
  if (const char* path = std::getenv("LUMARO_SIGNONPLUG_TEST_DATA"); path && *path) return path;
  return SIGNONPLUG_TEST_DATA_FILE;
}

std::string RYTestData::string(std::string_view name) { return str(name); }
uint64_t RYTestData::number(std::string_view name) { return constant(name).uint64Value(); }

QNHTTPURLResponse RYTestData::successfulPasswordResetCompletionResponse() {
  return response(value("recoveryUnlockPath"), completionHeaders());
}

QNHTTPURLResponse RYTestData::successfulSecurityCodeRecoveryInitiationResponse() {
  auto headers = completionHeaders();
  for (auto& [name, text] : headers) {
    if (name == "X-Orvane-RY-Action") text = "continue";
    else if (name == "X-Orvane-RY-Auth-Type") text = "hsa2";
    else if (name == "X-Orvane-Identity-Token") name = "X-Orvane-HSA-Identity-Token";
    else if (name == "X-Orvane-PE-Token") name = "X-Orvane-HSA-PE-Token";
  }
  return response(value("recoveryUnlockPath"), std::move(headers));
}

QNHTTPURLResponse RYTestData::successfulOrvaneIDCreationResponse() {
  auto headers = completionHeaders();
  headers.emplace_back("X-Orvane-I-Accepted-Terms", str(RYTestAcceptedTermsInfo));
  return response("/orvaneid/account", std::move(headers));
}

QNHTTPURLResponse RYTestData::successfulFederatedSingleUserResponse() {
  return response("/orvaneid/acsURL", {{"X-Orvane-Session-Key", value("sessionKey")},
                                       {"X-Orvane-Encrypted-Session-Key", value("encryptedSessionKey")},
                                       {"X-Orvane-Identity-Token", str(RYTestIdentityToken)},
                                       {"X-Orvane-PE-Token", str(RYTestPETHeader)},
                                       {"Content-Type", "text/xml;charset=UTF-8"}});
}

QNHTTPURLResponse RYTestData::successfulFederatedMultiUserResponse() {
  return response("/orvaneid/acsURL", {{"X-Orvane-SL-Token", str(RYTestSLTHeader)},
                                       {"X-Orvane-Session-Key", value("sessionKey")},
                                       {"X-Orvane-Encrypted-Session-Key", value("encryptedSessionKey")},
                                       {"Content-Type", "text/xml;charset=UTF-8"}});
}

QNHTTPURLResponse RYTestData::successfulOrvaneIDContinuationResponse() {
  return response("/orvaneid/account/manage/repair/birthday",
                  {{"Content-Type", "text/xml;charset=UTF-8"},
                   {"X-Orvane-RY-Action", "continue"},
                   {"X-Orvane-RY-Continuation-Data", str(RYTestContinuationData)}});
}

QNHTTPURLResponse RYTestData::successfulRepairCompletionResponse() {
  return response(value("repairPath"), completionHeaders());
}

Dictionary RYTestData::SPDForStandardAccountSRPSuccess() {
  const Array masked = settings()["values"]["maskedPhoneNumbers"].arrayValue();
  Array phones;
  for (size_t i = 0; i < masked.size(); ++i)
    phones.push_back(Dictionary{{"maskedPhoneNumber", masked[i]}, {"recentlyUsed", i == 0 ? 1 : 0}});
  return Dictionary{{"DsPrsId", dsid()},
                    {"adsid", str(RYTestAltDSID)},
                    {"alias", Value::emptyDictionary()},
                    {"acname", str(RYTestOrvaneID)},
                    {"ut", 2},
                    {"authmode", 1},
                    {"demoAccount", 1},
                    {"t", serviceTokens()},
                    {"additionalInfo", Dictionary{{"managedByMDM", 1}, {"obfuscatedPhoneNumbers", phones}}}};
}

Dictionary RYTestData::SPDForDemoAccountSRPSuccess() {
  Dictionary spd = SPDForStandardAccountSRPSuccess();
  spd.remove("additionalInfo");
  spd.set("ut", 4);
  return spd;
}

Dictionary RYTestData::SPDForAuthorizationSRPSuccess() {
  return Dictionary{{"DsPrsId", dsid()},
                    {"adsid", str(RYTestAltDSID)},
                    {"uid", str(RYTestAltDSID)},
                    {"atxid", str(RYTestMID)},
                    {"isLikelyRealUser", 1},
                    {"scopes", Array{Value("Scope1")}},
                    {"underAge", false},
                    {"privateEmail", value("privateEmail")},
                    {"t", authorizationTokens()}};
}

Dictionary RYTestData::SPDForUnderAgeAuthorizationSRPSuccess() {
  return Dictionary{{"DsPrsId", dsid()},
                    {"adsid", str(RYTestAltDSID)},
                    {"uid", str(RYTestAltDSID)},
                    {"atxid", str(RYTestMID)},
                    {"scopes", Array{Value("Scope1")}},
                    {"underAge", true},
                    {"t", authorizationTokens()}};
}

Dictionary RYTestData::SPDForPhoneAccountSRPSuccess() {
  return Dictionary{{"DsPrsId", dsid()},
                    {"adsid", str(RYTestAltDSID)},
                    {"alias", Value::emptyDictionary()},
                    {"acname", str(RYTestCanonicalPhoneAccountID)},
                    {"ut", 2},
                    {"ck", str(RYTestCloudToken)},
                    {"t", serviceTokens()}};
}

Dictionary RYTestData::SPDForManagedAccountSRPSuccess() {
  return Dictionary{{"DsPrsId", dsid()},
                    {"adsid", str(RYTestAltDSID)},
                    {"alias", Value::emptyDictionary()},
                    {"acname", str(RYTestOrvaneID)},
                    {"ut", 5},
                    {"mu", 1},
                    {"t", serviceTokens()}};
}

Dictionary RYTestData::SPDForSLTRequestSRPSuccess() {
  return Dictionary{{"DsPrsId", dsid()},
                    {"acname", str(RYTestOrvaneID)},
                    {"adsid", str(RYTestAltDSID)},
                    {"cd", Dictionary{{str(RYTestConfigurationInfoKey), str(RYTestConfigurationInfoEncodedValue)}}},
                    {"fn", str(RYTestFirstName)},
                    {"ln", str(RYTestLastName)},
                    {"mu", 1},
                    {"ut", 5},
                    {"authmode", 1}};
}

Dictionary RYTestData::successfulFederatedResponseBody() {
  return Dictionary{{"DsPrsId", dsid()},
                    {"ec", 0},
                    {"em", ""},
                    {"fn", str(RYTestFirstName)},
                    {"ln", str(RYTestLastName)},
                    {"ut", 1},
                    {"acname", str(RYTestOrvaneID)},
                    {"adsid", str(RYTestAltDSID)},
                    {"authmode", 2},
                    {"uireq", true},
                    {"fpc", true},
                    {"cd", Dictionary{{str(RYTestConfigurationInfoKey), str(RYTestConfigurationInfoEncodedValue)}}}};
}

const Dictionary& RYTestData::failureFederatedResponseBody() {
  static const auto* body = new Dictionary{{"ec", -22405}, {"em", "All things go wrong!"}};
  return *body;
}

const Dictionary& RYTestData::statusForFederatedAccountSRP() {
  static const auto* status = new Dictionary{
      {"dm", settings()["values"]["federatedDomains"]},
      {"fu", value("federatedSignInURL")},
      {"params", Dictionary{{"RelayState", value("relayState")}, {"SAMLRequest", value("samlRequest")}}}};
  return *status;
}

platform::Bytes RYTestData::SIMDataForOTPResync() {
  return platform::decodeBase64(str(RYTestDeviceAuthSIMBase64)).value_or(platform::Bytes{});
}

Dictionary RYTestData::SAMLGetResponseDictionary() {
  return Dictionary{{signonplug::RYRequestURLKey, value("samlGetURL")}};
}

Dictionary RYTestData::SAMLPostResponseDictionary() {
  return Dictionary{{signonplug::RYRequestBodyKey, "SAML RESPONSE"}, {signonplug::RYRequestURLKey, value("samlPostURL")}};
}

std::string RYTestData::testWebSignInAppID() {
  return str(RYTestWebSignInTeamID) + "." + str(RYTestWebSignInBundleID);
}

std::string RYTestData::testWebSignInApplicationName() { return nextEntry("applicationNames", gNameCounter); }
std::string RYTestData::testWebSignInBundleIdentifier() { return nextEntry("bundleIdentifiers", gBundleCounter); }
