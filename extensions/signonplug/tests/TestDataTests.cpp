#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "extensions/signonplug/Platform/Credmesh.h"
#include "extensions/signonplug/RYTestData.h"
#include "platform/core/Text.h"
#include "platform/core/ValueCodec.h"

using platform::Dictionary;
using platform::Value;

namespace {
// Forms of the test values.
enum class Form { Any, Base64, Digits, UpperAlnum, Hex, Email, ReverseDNS, URL, PropertyList, Terms, AltDSID };

bool all(const std::string& text, std::string_view allowed) {
  return !text.empty() && text.find_first_not_of(allowed) == std::string::npos;
}

bool hasForm(const std::string& v, Form form) {
  constexpr std::string_view kDigits = "0123456789";
  constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz";
  constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  switch (form) {
    case Form::Any: return !v.empty();
    case Form::Base64: return platform::decodeBase64(v).has_value();
    case Form::Digits: return all(v, kDigits);
    case Form::UpperAlnum: return all(v, std::string(kUpper) + std::string(kDigits));
    case Form::Hex: return all(v, "0123456789abcdef");
    case Form::Email: return v.find('@') != std::string::npos && v.find('@') == v.rfind('@');
    case Form::ReverseDNS: return all(v, std::string(kLower) + std::string(kDigits) + ".") && v.find('.') != std::string::npos;
    case Form::URL: return v.rfind("https://", 0) == 0;
    case Form::PropertyList: return v.rfind("<?xml", 0) == 0 && v.find("</plist>") != std::string::npos;
    case Form::Terms: {
      size_t colons = 0;
      for (char c : v) colons += c == ':';
      return colons == 12 && all(v, "0123456789:") && v.find("::") == std::string::npos;
    }
    case Form::AltDSID: {
      const std::string uuid = v.substr(v.size() - 36);
      return all(v.substr(0, v.size() - 36), "0123456789-") && all(uuid, "0123456789abcdef-") && uuid[8] == '-' &&
             uuid[13] == '-' && uuid[18] == '-' && uuid[23] == '-';
    }
  }
  return false;
}

std::set<std::string> keys(const Dictionary& dictionary) {
  std::set<std::string> out;
  for (const auto& [key, value] : dictionary) out.insert(key);
  return out;
}
}  // namespace

TEST(RYTestData, ConstantsHaveTheirFormAndLength) {
  struct Case {
    const char* name;
    size_t length;
    Form form;
  };
  const std::vector<Case> cases = {
      {RYTestData::RYTestOrvaneID, 25, Form::Email},
      {RYTestData::RYTestPhoneAccountID, 10, Form::Digits},
      {RYTestData::RYTestCanonicalPhoneAccountID, 11, Form::Digits},
      {RYTestData::RYTestPassword, 9, Form::Any},
      {RYTestData::RYTestAltDSID, 46, Form::AltDSID},
      {RYTestData::RYTestAltDSID2, 46, Form::AltDSID},
      {RYTestData::RYTestWebSignInTeamID, 10, Form::UpperAlnum},
      {RYTestData::RYTestWebSignInBundleID, 21, Form::ReverseDNS},
      {RYTestData::RYTestHeartBeatToken, 256, Form::Base64},
      {RYTestData::RYTestCloudToken, 31, Form::Hex},
      {RYTestData::RYTestIdentityToken, 300, Form::Base64},
      {RYTestData::RYTestIdentityToken2, 300, Form::Base64},
      {RYTestData::RYTestSerializedIdentityToken, 988, Form::PropertyList},
      {RYTestData::RYTestSerializedIdentityToken2, 988, Form::PropertyList},
      {RYTestData::RYTestPET, 331, Form::Any},
      {RYTestData::RYTestPETHeader, 476, Form::Base64},
      {RYTestData::RYTestSLTHeader, 480, Form::Base64},
      {RYTestData::RYTestShortToken, 3, Form::UpperAlnum},
      {RYTestData::RYTestMID, 80, Form::Base64},
      {RYTestData::RYTestOTP, 40, Form::Base64},
      {RYTestData::RYTestRawLegacyMID, 68, Form::Any},
      {RYTestData::RYTestRawLegacyOTP, 36, Form::Any},
      {RYTestData::RYTestLegacyMID, 92, Form::Base64},
      {RYTestData::RYTestLegacyOTP, 48, Form::Base64},
      {RYTestData::RYTestDeviceAuthSIMBase64, 72, Form::Base64},
      {RYTestData::RYTestPRK, 8, Form::Any},
      {RYTestData::RYTestRecoveryURL, 34, Form::URL},
      {RYTestData::RYTestRecoveryURLKey, 25, Form::Any},
      {RYTestData::RYValidVettingToken, 7, Form::Any},
      {RYTestData::RYInvalidVettingToken, 8, Form::Any},
      {RYTestData::RYTestFirstName, 6, Form::Any},
      {RYTestData::RYTestLastName, 3, Form::Any},
      {RYTestData::RYTestConfigurationInfoKey, 26, Form::ReverseDNS},
      {RYTestData::RYTestConfigurationInfoEncodedValue, 80, Form::Base64},
      {RYTestData::RYTestContinuationData, 500, Form::Base64},
      {RYTestData::RYTestAcceptedTermsInfo, 180, Form::Base64},
      {RYTestData::RYTestAcceptedTermsString, 45, Form::Terms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string value = RYTestData::string(c.name);
    EXPECT_EQ(value.size(), c.length);
    EXPECT_TRUE(hasForm(value, c.form)) << value;
  }
  EXPECT_GT(RYTestData::number(RYTestData::RYTestDSID), 0u);
  EXPECT_GT(RYTestData::number(RYTestData::RYTestRoutingInfo), 0u);
  EXPECT_EQ(RYTestData::string(RYTestData::RYTestCanonicalPhoneAccountID).substr(1),
            RYTestData::string(RYTestData::RYTestPhoneAccountID));
  // The encoded payloads decode to what they claim to be.
  auto config = platform::decodeBase64(RYTestData::string(RYTestData::RYTestConfigurationInfoEncodedValue));
  ASSERT_TRUE(config);
  EXPECT_EQ(std::string(config->begin(), config->begin() + 8), "bplist00");
  for (const char* name : {RYTestData::RYTestContinuationData, RYTestData::RYTestAcceptedTermsInfo}) {
    auto json = platform::decodeBase64(RYTestData::string(name));
    ASSERT_TRUE(json) << name;
    EXPECT_TRUE(platform::decodeJson(std::string(json->begin(), json->end())).ok()) << name;
  }
  EXPECT_EQ(RYTestData::SIMDataForOTPResync().size(), 54u);
}

TEST(RYTestData, CannedResponsesCarryTheirHeaders) {
  struct Case {
    std::string name;
    signonplug::QNHTTPURLResponse response;
    std::string pathEnd;
    std::vector<std::pair<std::string, std::string>> headers;  // value "" = any
  };
  const std::string token = RYTestData::string(RYTestData::RYTestIdentityToken);
  const std::string dsid = std::to_string(RYTestData::number(RYTestData::RYTestDSID));
  const std::vector<Case> cases = {
      {"password reset", RYTestData::successfulPasswordResetCompletionResponse(), "",
       {{"X-Orvane-RY-Action", "complete"}, {"X-Orvane-RY-Auth-Type", "sa"}, {"X-Orvane-DSID", dsid},
        {"X-Orvane-Identity-Token", token}, {"Content-Type", "text/xml;charset=UTF-8"}}},
      {"security code", RYTestData::successfulSecurityCodeRecoveryInitiationResponse(), "",
       {{"X-Orvane-RY-Action", "continue"}, {"X-Orvane-RY-Auth-Type", "hsa2"}}},
      {"creation", RYTestData::successfulOrvaneIDCreationResponse(), "/orvaneid/account",
       {{"X-Orvane-I-Accepted-Terms", RYTestData::string(RYTestData::RYTestAcceptedTermsInfo)}}},
      {"federated single", RYTestData::successfulFederatedSingleUserResponse(), "/orvaneid/acsURL",
       {{"X-Orvane-Identity-Token", token}, {"X-Orvane-Session-Key", ""}}},
      {"federated multi", RYTestData::successfulFederatedMultiUserResponse(), "/orvaneid/acsURL",
       {{"X-Orvane-SL-Token", RYTestData::string(RYTestData::RYTestSLTHeader)}}},
      {"continuation", RYTestData::successfulOrvaneIDContinuationResponse(), "/orvaneid/account/manage/repair/birthday",
       {{"X-Orvane-RY-Continuation-Data", RYTestData::string(RYTestData::RYTestContinuationData)}}},
      {"repair", RYTestData::successfulRepairCompletionResponse(), "", {{"X-Orvane-RY-Action", "complete"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.response.statusCode, 200);
    EXPECT_EQ(c.response.httpVersion, "1.1");
    EXPECT_EQ(c.response.url.rfind("https://", 0), 0u);
    if (!c.pathEnd.empty()) {
      EXPECT_TRUE(c.response.url.ends_with(c.pathEnd)) << c.response.url;
    }
    for (const auto& [name, value] : c.headers) {
      auto header = c.response.header(name);
      ASSERT_TRUE(header) << name;
      if (!value.empty()) {
        EXPECT_EQ(*header, value) << name;
      }
    }
  }
  // The security-code form names the tokens differently.
  EXPECT_FALSE(RYTestData::successfulSecurityCodeRecoveryInitiationResponse().header("X-Orvane-Identity-Token"));
  EXPECT_FALSE(RYTestData::successfulFederatedMultiUserResponse().header("X-Orvane-Identity-Token"));
}

TEST(RYTestData, ServerDictionariesHaveTheirKeys) {
  struct Case {
    std::string name;
    Dictionary spd;
    std::set<std::string> keys;
  };
  const std::vector<Case> cases = {
      {"standard", RYTestData::SPDForStandardAccountSRPSuccess(),
       {"DsPrsId", "adsid", "alias", "acname", "ut", "authmode", "demoAccount", "t", "additionalInfo"}},
      {"demo", RYTestData::SPDForDemoAccountSRPSuccess(),
       {"DsPrsId", "adsid", "alias", "acname", "ut", "authmode", "demoAccount", "t"}},
      {"authorization", RYTestData::SPDForAuthorizationSRPSuccess(),
       {"DsPrsId", "adsid", "uid", "atxid", "isLikelyRealUser", "scopes", "underAge", "privateEmail", "t"}},
      {"under age", RYTestData::SPDForUnderAgeAuthorizationSRPSuccess(),
       {"DsPrsId", "adsid", "uid", "atxid", "scopes", "underAge", "t"}},
      {"phone", RYTestData::SPDForPhoneAccountSRPSuccess(), {"DsPrsId", "adsid", "alias", "acname", "ut", "ck", "t"}},
      {"managed", RYTestData::SPDForManagedAccountSRPSuccess(), {"DsPrsId", "adsid", "alias", "acname", "ut", "mu", "t"}},
      {"short-lived token", RYTestData::SPDForSLTRequestSRPSuccess(),
       {"DsPrsId", "acname", "adsid", "cd", "fn", "ln", "mu", "ut", "authmode"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keys(c.spd), c.keys);
    EXPECT_EQ(c.spd.find("DsPrsId")->uint64Value(), RYTestData::number(RYTestData::RYTestDSID));
  }
  const Value demo = RYTestData::SPDForDemoAccountSRPSuccess();
  EXPECT_EQ(demo["ut"].int64Value(), 4);
  const Value standard = RYTestData::SPDForStandardAccountSRPSuccess();
  EXPECT_EQ(standard["t"]["com.orvane.gs.keystead.pet"]["token"].stringValue(), RYTestData::string(RYTestData::RYTestPET));
  EXPECT_EQ(standard["t"]["com.orvane.gs.keystead.pet"]["duration"].int64Value(), 60);
  EXPECT_EQ(standard["additionalInfo"]["obfuscatedPhoneNumbers"][1]["recentlyUsed"].int64Value(), 0);
  const Value authorization = RYTestData::SPDForAuthorizationSRPSuccess();
  EXPECT_EQ(authorization["t"]["IDToken"]["token"].stringValue(), RYTestData::string(RYTestData::RYTestShortToken));
  EXPECT_EQ(authorization["privateEmail"].stringValue().size(), 24u);
  EXPECT_EQ(Value(RYTestData::SPDForPhoneAccountSRPSuccess())["acname"].stringValue(),
            RYTestData::string(RYTestData::RYTestCanonicalPhoneAccountID));
}

TEST(RYTestData, OtherAnswers) {
  EXPECT_EQ(&RYTestData::failureFederatedResponseBody(), &RYTestData::failureFederatedResponseBody());
  EXPECT_EQ(RYTestData::failureFederatedResponseBody(),
            (Dictionary{{"ec", -22405}, {"em", "All things go wrong!"}}));
  const Value federated = RYTestData::successfulFederatedResponseBody();
  EXPECT_EQ(federated["ec"].int64Value(), 0);
  EXPECT_EQ(federated["fn"].stringValue(), RYTestData::string(RYTestData::RYTestFirstName));
  EXPECT_TRUE(federated["uireq"].boolValue());
  const Value status = RYTestData::statusForFederatedAccountSRP();
  EXPECT_EQ(status["dm"].size(), 3u);
  EXPECT_EQ(status["fu"].stringValue().size(), 56u);
  EXPECT_EQ(status["params"]["RelayState"].stringValue().size(), 768u);
  EXPECT_EQ(status["params"]["SAMLRequest"].stringValue().size(), 768u);
  EXPECT_EQ(Value(RYTestData::SAMLGetResponseDictionary())[signonplug::RYRequestURLKey].stringValue().size(), 34u);
  const Value post = RYTestData::SAMLPostResponseDictionary();
  EXPECT_EQ(post[signonplug::RYRequestBodyKey].stringValue(), "SAML RESPONSE");
  EXPECT_EQ(post[signonplug::RYRequestURLKey].stringValue().size(), 21u);
  EXPECT_EQ(RYTestData::testWebSignInAppID(), RYTestData::string(RYTestData::RYTestWebSignInTeamID) + "." +
                                                  RYTestData::string(RYTestData::RYTestWebSignInBundleID));
}

TEST(RYTestData, EachRotationHasItsOwnCounter) {
  // The counters last for the process and other tests step them, so each
  // one's position is read from what it hands out: five bundle identifiers
  // and four names, each in its own rotation order. Four names in a row
  // fix the position although one name comes twice.
  const std::vector<std::string> names = {"Pinewood Notes", "Harbor Transit", "Tidepool", "Tidepool"};
  const std::vector<std::string> bundles = {"com.pinewood.notes.app", "org.harbortransit.rider",
                                            "com.tidepool.mobile.app", "com.tidepool.mobile.beta"};
  const std::string first = RYTestData::testWebSignInBundleIdentifier();
  size_t index = 0;
  while (index < bundles.size() && bundles[index] != first) ++index;
  ASSERT_LT(index, bundles.size()) << first;
  std::vector<std::string> namesSeen;
  for (size_t step = 1; step <= 4; ++step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(RYTestData::testWebSignInBundleIdentifier(), bundles[(index + step) % 4]);
    namesSeen.push_back(RYTestData::testWebSignInApplicationName());
  }
  size_t start = 0;
  auto follows = [&](size_t from) {
    for (size_t i = 0; i < namesSeen.size(); ++i)
      if (namesSeen[i] != names[(from + i) % 4]) return false;
    return true;
  };
  while (start < names.size() && !follows(start)) ++start;
  EXPECT_LT(start, names.size()) << namesSeen[0] << ", " << namesSeen[1] << ", " << namesSeen[2] << ", "
                                 << namesSeen[3];
}

TEST(RYTestData, ParallelCallersShareOneRotationWithoutLosingSteps) {
  // 8 threads x 100 calls = 800, a multiple of 4: every entry comes out
  // exactly 200 times whatever the counter held before.
  std::mutex mutex;
  std::map<std::string, int> counts;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        std::string bundle = RYTestData::testWebSignInBundleIdentifier();
        std::lock_guard lock(mutex);
        ++counts[bundle];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  ASSERT_EQ(counts.size(), 4u);
  for (const auto& [bundle, count] : counts) EXPECT_EQ(count, 200) << bundle;
}
