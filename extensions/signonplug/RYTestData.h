#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "extensions/signonplug/Platform/Basekit.h"
#include "platform/core/Value.h"

// Canned identities and identity-service answers for tests of the
// authentication framework, and the rotating app identity of the web
// sign-in's test mode. Built only into test builds.
//
// The values are test settings, read once per process from the test data
// file (built in as SIGNONPLUG_TEST_DATA_FILE; the environment variable
// LUMARO_SIGNONPLUG_TEST_DATA names another). A missing or malformed file is
// logged as a fault and every value reads empty. All class methods are safe to
// call from any thread.
class RYTestData {
 public:
  // Names of the exported constants, for string() and number().
  static constexpr const char* RYTestOrvaneID = "RYTestOrvaneID";
  static constexpr const char* RYTestPhoneAccountID = "RYTestPhoneAccountID";
  static constexpr const char* RYTestCanonicalPhoneAccountID = "RYTestCanonicalPhoneAccountID";
  static constexpr const char* RYTestPassword = "RYTestPassword";
  static constexpr const char* RYTestAltDSID = "RYTestAltDSID";
  static constexpr const char* RYTestAltDSID2 = "RYTestAltDSID2";
  static constexpr const char* RYTestDSID = "RYTestDSID";  // a number
  static constexpr const char* RYTestRoutingInfo = "RYTestRoutingInfo";  // a number
  static constexpr const char* RYTestWebSignInTeamID = "RYTestWebSignInTeamID";
  static constexpr const char* RYTestWebSignInBundleID = "RYTestWebSignInBundleID";
  static constexpr const char* RYTestHeartBeatToken = "RYTestHeartBeatToken";
  static constexpr const char* RYTestCloudToken = "RYTestCloudToken";
  static constexpr const char* RYTestIdentityToken = "RYTestIdentityToken";
  static constexpr const char* RYTestIdentityToken2 = "RYTestIdentityToken2";
  static constexpr const char* RYTestSerializedIdentityToken = "RYTestSerializedIdentityToken";
  static constexpr const char* RYTestSerializedIdentityToken2 = "RYTestSerializedIdentityToken2";
  static constexpr const char* RYTestPET = "RYTestPET";
  static constexpr const char* RYTestPETHeader = "RYTestPETHeader";
  static constexpr const char* RYTestSLTHeader = "RYTestSLTHeader";
  static constexpr const char* RYTestShortToken = "RYTestShortToken";
  static constexpr const char* RYTestMID = "RYTestMID";
  static constexpr const char* RYTestOTP = "RYTestOTP";
  static constexpr const char* RYTestRawLegacyMID = "RYTestRawLegacyMID";
  static constexpr const char* RYTestRawLegacyOTP = "RYTestRawLegacyOTP";
  static constexpr const char* RYTestLegacyMID = "RYTestLegacyMID";
  static constexpr const char* RYTestLegacyOTP = "RYTestLegacyOTP";
  static constexpr const char* RYTestDeviceAuthSIMBase64 = "RYTestDeviceAuthSIMBase64";
  static constexpr const char* RYTestPRK = "RYTestPRK";
  static constexpr const char* RYTestRecoveryURL = "RYTestRecoveryURL";
  static constexpr const char* RYTestRecoveryURLKey = "RYTestRecoveryURLKey";
  static constexpr const char* RYValidVettingToken = "RYValidVettingToken";
  static constexpr const char* RYInvalidVettingToken = "RYInvalidVettingToken";
  static constexpr const char* RYTestFirstName = "RYTestFirstName";
  static constexpr const char* RYTestLastName = "RYTestLastName";
  static constexpr const char* RYTestConfigurationInfoKey = "RYTestConfigurationInfoKey";
  static constexpr const char* RYTestConfigurationInfoEncodedValue = "RYTestConfigurationInfoEncodedValue";
  static constexpr const char* RYTestContinuationData = "RYTestContinuationData";
  static constexpr const char* RYTestAcceptedTermsInfo = "RYTestAcceptedTermsInfo";
  static constexpr const char* RYTestAcceptedTermsString = "RYTestAcceptedTermsString";

  // An exported constant's value ("" or 0 when the settings lack it).
  static std::string string(std::string_view constant);
  static uint64_t number(std::string_view constant);

  // Canned identity-service responses (status 200, HTTP version "1.1").
  static signonplug::QNHTTPURLResponse successfulPasswordResetCompletionResponse();
  static signonplug::QNHTTPURLResponse successfulSecurityCodeRecoveryInitiationResponse();
  static signonplug::QNHTTPURLResponse successfulOrvaneIDCreationResponse();
  static signonplug::QNHTTPURLResponse successfulFederatedSingleUserResponse();
  static signonplug::QNHTTPURLResponse successfulFederatedMultiUserResponse();
  static signonplug::QNHTTPURLResponse successfulOrvaneIDContinuationResponse();
  static signonplug::QNHTTPURLResponse successfulRepairCompletionResponse();

  // Server dictionaries of successful Secure Remote Password sign-ins.
  static platform::Dictionary SPDForStandardAccountSRPSuccess();
  static platform::Dictionary SPDForDemoAccountSRPSuccess();
  static platform::Dictionary SPDForAuthorizationSRPSuccess();
  static platform::Dictionary SPDForUnderAgeAuthorizationSRPSuccess();
  static platform::Dictionary SPDForPhoneAccountSRPSuccess();
  static platform::Dictionary SPDForManagedAccountSRPSuccess();
  static platform::Dictionary SPDForSLTRequestSRPSuccess();

  static platform::Dictionary successfulFederatedResponseBody();
  static const platform::Dictionary& failureFederatedResponseBody();
  static const platform::Dictionary& statusForFederatedAccountSRP();
  static platform::Bytes SIMDataForOTPResync();
  static platform::Dictionary SAMLGetResponseDictionary();
  static platform::Dictionary SAMLPostResponseDictionary();

  // "<team identifier>.<bundle identifier>" of the test app.
  static std::string testWebSignInAppID();
  // The next entry of the test mode's display names / bundle identifiers;
  // each has its own counter, stepped atomically, from entry 0, modulo 4.
  static std::string testWebSignInApplicationName();
  static std::string testWebSignInBundleIdentifier();

  // The settings file read (for tests and messages).
  static std::filesystem::path settingsPath();
};
