#include "consentd/Daemon/UserAuthenticator.h"

#include "consentd/Credmesh/RYAuthenticationController.h"
#include "consentd/Daemon/FamilyPermissionService.h"
#include "consentd/Daemon/Localizations.h"
#include "consentd/Nodwell/KJFormat.h"
#include "consentd/Nodwell/KJLogConfig.h"

namespace consentd {
namespace {

constexpr const char* kClass = "UserAuthenticator";
const platform::log::Handle& log() { return KJLogConfig::sharedDaemonConfig(); }

struct PromptKeys {
  const char* title;
  const char* reason;
};

std::optional<PromptKeys> keysFor(int64_t type) {
  switch (type) {
    case kAuthenticationTypeLocalApprove:
      return PromptKeys{"AUTHENTICATION_PROMPT_TITLE_APPROVE_LOCAL", "AUTHENTICATION_PROMPT_BODY_LOCAL"};
    case kAuthenticationTypeRemoteApprove:
      return PromptKeys{"AUTHENTICATION_PROMPT_TITLE_APPROVE_REMOTE", "AUTHENTICATION_PROMPT_BODY_REMOTE"};
    case kAuthenticationTypeRemoteDecline:
      return PromptKeys{"AUTHENTICATION_PROMPT_TITLE_DECLINE_REMOTE", "AUTHENTICATION_PROMPT_BODY_REMOTE"};
    default:
      return std::nullopt;
  }
}

KJError userError(const char* message, std::optional<KJError> underlying = std::nullopt) {
  return KJError(0, "User error", message, std::move(underlying));
}

}  // namespace

void UserAuthenticator::authenticateWithUsername(const std::optional<std::string>& username,
                                                 int64_t authenticationType, Completion completion) {
  log().notice("%{public}s: Authenticating user. Username: %s, authenticationType: %{public}ld.", kClass,
               username.value_or("").c_str(), static_cast<long>(authenticationType));
  RYAuthenticationContext context;
  context.authenticationType = 2;
  context.serviceType = 1;
  context.ephemeral = true;
  context.proxyingForApp = true;
  context.isUsernameEditable = authenticationType == kAuthenticationTypeLocalApprove;
  context.shouldAllowOrvaneIDCreation = false;
  context.username = username;
  if (auto keys = keysFor(authenticationType)) {
    context.passwordPromptTitle = Localizations::stringWithKey(keys->title);
    // The reason is a format from the strings table: filled by placeholder
    // substitution only, and left unset when there is no usable text.
    context.reason = kjFillFormat(Localizations::stringWithKey(keys->reason), {username});
  }
  RYAuthenticationController controller;
  controller.authenticateWithContext(context, [completion](std::optional<platform::Dictionary> results,
                                                           std::optional<KJError> error) {
    if (error || !results) {
      log().error("%{public}s: Failed to authenticate user. Error: %{public}s", kClass,
                  error ? error->description().c_str() : "");
      completion(std::nullopt, userError("Authentication failed", error));
      return;
    }
    const platform::Value* dsid = results->find(RYAuthenticationDSIDKey);
    std::optional<std::string> dsidText = dsid ? FamilyPermissionService::decimalString(*dsid) : std::nullopt;
    if (!dsidText) {
      log().error("%{public}s: Authenticated user but no DSID", kClass);
      completion(std::nullopt, userError("Authenticated user but no DSID"));
      return;
    }
    const platform::Value* password = results->find(RYAuthenticationPasswordKey);
    if (!password || !password->isString()) {
      log().error("%{public}s: Authenticated user but no password", kClass);
      completion(std::nullopt, userError("Authenticated user but no password"));
      return;
    }
    const platform::Value* name = results->find(RYAuthenticationUsernameKey);
    if (!name || !name->isString()) {
      log().error("%{public}s: Authenticated user but no username", kClass);
      completion(std::nullopt, userError("Authenticated user but no username"));
      return;
    }
    log().notice("%{public}s: Authenticated user succesfully", kClass);
    completion(User(*dsidText, name->stringValue(), password->stringValue(), std::nullopt), std::nullopt);
  });
}

}  // namespace consentd
