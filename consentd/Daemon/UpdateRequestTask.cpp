#include "consentd/Daemon/UpdateRequestTask.h"

#include "consentd/Daemon/BiometricsHandler.h"
#include "consentd/Daemon/FamilyPermissionService.h"
#include "consentd/Daemon/LocalNotificationHandler.h"
#include "consentd/Daemon/UserProvider.h"
#include "consentd/Nodwell/KJDescription.h"
#include "consentd/Nodwell/KJLogConfig.h"

namespace consentd {
namespace {
constexpr const char* kClass = "UpdateRequestTask";
}

UpdateRequestTask::UpdateRequestTask(std::string requestIdentifier, int64_t action)
    : fRequestIdentifier(std::move(requestIdentifier)), fAction(action) {}

std::optional<KJError> UpdateRequestTask::_attempt(bool* refusedWithToken) {
  const auto& log = KJLogConfig::sharedDaemonConfig();
  *refusedWithToken = false;
  KJError error(0, "", "");
  std::optional<User> user = UserProvider::primaryPellocUserWithAction(fAction)->resultWithError(&error);
  if (!user) return error;
  log.notice("%{public}s: Retrieved primary Pelloc user.", kClass);
  auto reply = FamilyPermissionService::updateRequest(kClass, fRequestIdentifier, fAction, *user);
  if (!reply) return reply.error();
  log.notice("%{public}s: Received server result.", kClass);
  if (auto failure = FamilyPermissionService::checkUpdateReply(kClass, reply->object)) {
    *refusedWithToken = user->biometricsToken().has_value();
    return failure;
  }
  const platform::Value* status = reply->object.find("status");
  std::optional<int64_t> statusValue = status ? FamilyPermissionService::integerField(*status) : std::nullopt;
  if (statusValue == 0) {
    const platform::Value* token = reply->object.find("touchToken");
    if (token && token->isString()) {
      log.notice("%{public}s: Biometrics token available", kClass);
      BiometricsHandler::storeToken(token->stringValue());
    } else {
      log.notice("%{public}s: Biometrics token not available", kClass);
    }
  }
  return std::nullopt;
}

PVMBinaryPromise::Ptr UpdateRequestTask::perform() {
  return performBinaryTaskWithBlock([this]() -> std::optional<KJError> {
    const auto& log = KJLogConfig::sharedDaemonConfig();
    log.notice("%{public}s: Starting update request task. Identifier: %{public}s, action: %{public}ld", kClass,
               kjLogText(fRequestIdentifier).c_str(), static_cast<long>(fAction));
    LocalNotificationHandler& notifications = LocalNotificationHandler::sharedHandler();
    std::optional<Request> shown = notifications.retrieveRequestWithIdentifier(fRequestIdentifier);
    if (shown) {
      log.notice("%{public}s: Retrieved request, dismissing notification", kClass);
      notifications.dismissNotificationWithIdentifier(fRequestIdentifier);
    }
    bool refusedWithToken = false;
    std::optional<KJError> error = _attempt(&refusedWithToken);
    if (error && refusedWithToken) {
      // The removal runs on the biometrics queue before the next attempt
      // reads the token there, so the retry goes by password.
      BiometricsHandler::removeToken();
      error = _attempt(&refusedWithToken);
    }
    if (error && shown) {
      log.notice("%{public}s: Encountered error, presenting notification", kClass);
      notifications.presentNotificationWithRequest(*shown, true);
    }
    return error;
  });
}

}  // namespace consentd
