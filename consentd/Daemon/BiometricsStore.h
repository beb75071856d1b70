#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "consentd/Keychain/Keychain.h"

namespace consentd {

inline constexpr const char* kBiometricsTokenService = "com.orvane.Nodwell.biometricsToken";

// The biometric token in the keychain: one generic-password item of service
// kBiometricsTokenService, no account, readable only while unlocked on this
// device and only after a biometric check. Keychain failures are logged and
// never thrown: a failed read is no token. The token is never logged.
// Class methods only; called only on the biometrics handler's store queue
// (BiometricsHandler::storeQueue()).
class BiometricsStore {
 public:
  static void storeToken(const std::string& token);
  // The token, or nullopt (no item, a refused or failed check, any error).
  // The action is not used.
  static std::optional<std::string> retreiveTokenWithAction(int64_t action);
  static void removeToken();

 private:
  static KeychainQuery _copyKeychainQuery();
};

}  // namespace consentd
