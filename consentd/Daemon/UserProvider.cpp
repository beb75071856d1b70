#include "consentd/Daemon/UserProvider.h"

#include "consentd/Daemon/BiometricsHandler.h"
#include "consentd/Daemon/DaemonDefaults.h"
#include "consentd/Daemon/UserAuthenticator.h"
#include "consentd/Mercuvo/PVMAccountStore.h"
#include "consentd/Nodwell/KJLogConfig.h"

namespace consentd {
namespace {
constexpr const char* kClass = "UserProvider";
constexpr const char* kPreviousUsernameKey = "previousLocalApprovalUsername";
const platform::log::Handle& log() { return KJLogConfig::sharedDaemonConfig(); }
}  // namespace

std::optional<std::string> UserProvider::previousLocalApprovalUsername() {
  return DaemonDefaults::standard().stringValue(kPreviousUsernameKey);
}

void UserProvider::setPreviousLocalApprovalUsername(const std::optional<std::string>& username) {
  if (username) DaemonDefaults::standard().setValue(kPreviousUsernameKey, *username);
  else DaemonDefaults::standard().removeValue(kPreviousUsernameKey);
}

PVMPromise<User>::Ptr UserProvider::primaryPellocUserWithAction(int64_t action) {
  log().notice("%{public}s: Getting primary Pelloc user. Action: %{public}ld", kClass, static_cast<long>(action));
  std::optional<PVMAccount> account = PVMAccountStore::sharedAccountStore()->activePellocAccount();
  if (!account) {
    log().error("%{public}s: No active Pelloc account", kClass);
    return PVMPromise<User>::promiseWithError(KJError(0, "Account error", "No active Pelloc account"));
  }
  std::string dsid = std::to_string(account->DSID);
  KJError error(0, "", "");
  std::optional<std::string> token = BiometricsHandler::retreiveTokenWithAction(action)->resultWithError(&error);
  if (token) {
    log().notice("%{public}s: Retrieved active Pelloc user with biometrics token.", kClass);
    return PVMPromise<User>::promiseWithResult(User(dsid, account->username, std::nullopt, *token));
  }
  log().error("%{public}s: Failed to retreive biometrics token. Error: %{public}s", kClass,
              error.description().c_str());
  return _authenticateWithUsername(account->username,
                                   action == 0 ? kAuthenticationTypeRemoteApprove : kAuthenticationTypeRemoteDecline);
}

PVMPromise<User>::Ptr UserProvider::localApprovalUser() {
  log().notice("%{public}s: Getting local approval user", kClass);
  auto promise = PVMPromise<User>::make();
  _authenticateWithUsername(previousLocalApprovalUsername(), kAuthenticationTypeLocalApprove)
      ->addFinishBlock([promise](const std::optional<User>& user, const std::optional<KJError>& error) {
        if (user) {
          setPreviousLocalApprovalUsername(user->username());
          promise->finishWithResult(*user);
        } else {
          promise->finishWithError(error ? *error : KJError(0, "User error", "Authentication failed"));
        }
      });
  return promise;
}

PVMPromise<User>::Ptr UserProvider::_authenticateWithUsername(const std::optional<std::string>& username,
                                                              int64_t authenticationType) {
  log().notice("%{public}s: Authenticating user. Username: %s, authentication type: %{public}ld", kClass,
               username.value_or("").c_str(), static_cast<long>(authenticationType));
  auto promise = PVMPromise<User>::make();
  UserAuthenticator::authenticateWithUsername(username, authenticationType, promise->completionHandlerAdapter());
  return promise;
}

}  // namespace consentd
