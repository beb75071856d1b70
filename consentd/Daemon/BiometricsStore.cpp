#include "consentd/Daemon/BiometricsStore.h"

#include "consentd/Nodwell/KJLogConfig.h"
#include "platform/core/Text.h"

namespace consentd {
namespace {
const platform::log::Handle& log() { return KJLogConfig::sharedDaemonConfig(); }
constexpr const char* kClass = "BiometricsStore";
}  // namespace

KeychainQuery BiometricsStore::_copyKeychainQuery() {
  KeychainQuery query;
  query.service = kBiometricsTokenService;
  query.accessControl = KeychainAccessControl{KeychainAccessibility::kUnlockedDeviceBound,
                                              KeychainAccessControl::kFlagBiometryAny};
  return query;
}

void BiometricsStore::removeToken() {
  KeychainStatus status = Keychain::remove(_copyKeychainQuery());
  if (status == kKeychainSuccess || status == kKeychainItemNotFound || status == kKeychainNoSuchAttr) {
    log().notice("%{public}s: Removed biometrics token data from keychain", kClass);
  } else {
    log().error("%{public}s: Failed to remove biometrics token data from keychain. Status: %{public}d", kClass,
                static_cast<int>(status));
  }
}

void BiometricsStore::storeToken(const std::string& token) {
  removeToken();
  KeychainStatus status = Keychain::add(_copyKeychainQuery(), token);
  if (status == kKeychainSuccess) {
    log().notice("%{public}s: Saved biometrics token data to keychain", kClass);
  } else {
    log().error("%{public}s: Failed to save biometrics token data to keychain. Status: %{public}d", kClass,
                static_cast<int>(status));
  }
}

std::optional<std::string> BiometricsStore::retreiveTokenWithAction(int64_t) {
  std::string data;
  KeychainStatus status = Keychain::copyData(_copyKeychainQuery(), &data, "Approve the purchase");
  if (status != kKeychainSuccess) {
    log().error("%{public}s: Failed to retrieve biometrics token data from keychain. Status: %{public}d", kClass,
                static_cast<int>(status));
    return std::nullopt;
  }
  // The data must be UTF-8 text.
  if (!platform::isValidUtf8(data)) return std::nullopt;
  log().notice("%{public}s: Retrieved biometrics token data from keychain", kClass);
  return data;
}

}  // namespace consentd
