#include "consentd/Daemon/BiometricsHandler.h"

#include "consentd/Daemon/BiometricsStore.h"
#include "consentd/Daemon/DaemonDefaults.h"
#include "consentd/Daemon/DialogPresenter.h"
#include "consentd/Daemon/Localizations.h"
#include "consentd/Nodwell/KJLogConfig.h"
#include "consentd/Unlockr/UKContext.h"

namespace consentd {
namespace {

constexpr const char* kStateKey = "biometricsState";
constexpr const char* kClass = "BiometricsHandler";

const platform::log::Handle& log() { return KJLogConfig::sharedDaemonConfig(); }
const platform::log::Handle& uiLog() { return KJLogConfig::sharedUIServiceConfig(); }

KJError biometricsError(const char* message) { return KJError(0, "Biometrics error", message); }

}  // namespace

const platform::dispatch::Queue& BiometricsHandler::storeQueue() {
  static const platform::dispatch::Queue* queue =
      new platform::dispatch::Queue(platform::dispatch::Queue::serial("com.orvane.Nodwell.BiometricsHandler"));
  return *queue;
}

int64_t BiometricsHandler::state() { return DaemonDefaults::standard().integerValue(kStateKey); }

void BiometricsHandler::setState(int64_t state) { DaemonDefaults::standard().setValue(kStateKey, state); }

bool BiometricsHandler::isSupported() {
  UKContext context;
  std::optional<KJError> error;
  bool can = context.canEvaluatePolicy(UKContext::kPolicyBiometricOwnerCheck, &error);
  if (error) log().error("%{public}s: Biometrics context error. Error: %{public}s", kClass, error->description().c_str());
  return can;
}

PVMPromise<std::string>::Ptr BiometricsHandler::retreiveTokenWithAction(int64_t action) {
  if (!isSupported()) {
    log().error("%{public}s: Failed to retrieve token as biometrics are not supported", kClass);
    return PVMPromise<std::string>::promiseWithError(biometricsError("Biometrics are not supported"));
  }
  if (state() != kBiometricsStateEnabled) {
    log().error("%{public}s: Failed to retrieve token as biometrics are not enabled", kClass);
    return PVMPromise<std::string>::promiseWithError(biometricsError("Biometrics are not enabled"));
  }
  auto promise = PVMPromise<std::string>::make();
  _retreiveTokenWithAction(action, [promise](std::optional<std::string> token) {
    if (token) promise->finishWithResult(std::move(*token));
    else promise->finishWithError(biometricsError("Biometrics token not found"));
  });
  return promise;
}

void BiometricsHandler::storeToken(const std::string& token) {
  if (!isSupported()) {
    log().error("%{public}s: Failed to store token as biometrics are not supported", kClass);
    return;
  }
  switch (state()) {
    case kBiometricsStateUndecided:
      _presentBiometricsDialogWithCompletion([token](int64_t answer) {
        setState(answer);
        if (answer == kBiometricsStateEnabled) _storeToken(token);
      });
      return;
    case kBiometricsStateEnabled:
      _storeToken(token);
      return;
    default:
      log().error("%{public}s: Failed to store token as biometrics are not enabled", kClass);
      return;
  }
}

void BiometricsHandler::removeToken() { _removeToken(); }

void BiometricsHandler::reset() {
  setState(kBiometricsStateUndecided);
  removeToken();
}

int64_t BiometricsHandler::_biometryType() {
  UKContext context;
  int64_t type = context.canEvaluatePolicy(UKContext::kPolicyBiometricOwnerCheck)
                     ? context.biometryType()
                     : 0;
  log().notice("%{public}s: Biometry type: %ld", kClass, static_cast<long>(type));
  return type;
}

void BiometricsHandler::_presentBiometricsDialogWithCompletion(std::function<void(int64_t)> completion) {
  log().notice("%{public}s: Presenting biometrics dialog", kClass);
  int64_t type = _biometryType();
  const char* titleKey = nullptr;
  const char* bodyKey = nullptr;
  if (type == 1) {
    titleKey = "AUTHENTICATION_OPTIN_DIALOG_TITLE_THUMBSEAL";
    bodyKey = "AUTHENTICATION_OPTIN_DIALOG_BODY_THUMBSEAL";
  } else if (type == 2) {
    titleKey = "AUTHENTICATION_OPTIN_DIALOG_TITLE_GAZELOCK";
    bodyKey = "AUTHENTICATION_OPTIN_DIALOG_BODY_GAZELOCK";
  } else {
    log().error("%{public}s: Could not present biometrics dialog, unsupported biometry type. Biometry type: %ld",
                kClass, static_cast<long>(type));
    completion(kBiometricsStateUndecided);
    return;
  }
  std::optional<std::string> title = Localizations::stringWithKey(titleKey);
  std::optional<std::string> body = Localizations::stringWithKey(bodyKey);
  if (!title || !body) {
    completion(kBiometricsStateUndecided);
    return;
  }
  std::vector<std::string> buttons{Localizations::stringWithKey("AUTHENTICATION_OPTIN_DIALOG_BUTTON_DECLINE").value_or(""),
                                   Localizations::stringWithKey("AUTHENTICATION_OPTIN_DIALOG_BUTTON_APPROVE").value_or("")};
  DialogPresenter::presentDialogWithTitle(title, body, buttons, [completion](int64_t index) {
    if (index == 0) {
      log().notice("%{public}s: Biometrics dialog declined", kClass);
      completion(kBiometricsStateDeclined);
    } else if (index == 1) {
      log().notice("%{public}s: Biometrics dialog approved", kClass);
      completion(kBiometricsStateEnabled);
    } else {
      log().notice("%{public}s: Biometrics dialog cancelled", kClass);
      completion(kBiometricsStateUndecided);
    }
  });
}

void BiometricsHandler::_storeToken(const std::string& token) {
  uiLog().notice("%{public}s: Storing biometrics token", kClass);
  storeQueue().async([token] { BiometricsStore::storeToken(token); });
}

void BiometricsHandler::_removeToken() {
  uiLog().notice("%{public}s: Removing biometrics token", kClass);
  storeQueue().async([] { BiometricsStore::removeToken(); });
}

void BiometricsHandler::_retreiveTokenWithAction(int64_t action,
                                                 std::function<void(std::optional<std::string>)> completion) {
  uiLog().notice("%{public}s: Retreiving biometrics token. Action: %{public}ld", kClass, static_cast<long>(action));
  storeQueue().async([action, completion] { completion(BiometricsStore::retreiveTokenWithAction(action)); });
}

}  // namespace consentd
