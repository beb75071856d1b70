#include "consentd/Daemon/RemoteNotificationPayload.h"

#include "consentd/Daemon/FamilyPermissionService.h"

namespace consentd {

std::optional<std::string> RemoteNotificationPayload::requestIdentifier(const platform::Value& payload) {
  const platform::Value* value = payload.find(NotificationKeyIdentifier);
  if (!value || !value->isString()) return std::nullopt;
  return value->stringValue();
}

int64_t RemoteNotificationPayload::requestStatus(const platform::Value& payload) {
  const platform::Value* value = payload.find(NotificationKeyStatus);
  if (!value) return -2;
  return FamilyPermissionService::integerField(*value).value_or(-2);
}

std::optional<KJError> RemoteNotificationPayload::check(const platform::Value& payload) {
  if (requestStatus(payload) == -2)
    return KJError(3, "Invalid notification payload", "Could not retrieve request status.");
  if (!requestIdentifier(payload))
    return KJError(3, "Invalid notification payload", "Could not retrieve request identifier.");
  return std::nullopt;
}

}  // namespace consentd
