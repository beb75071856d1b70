#include "consentd/Daemon/RequesterRemoteNotificationTask.h"

#include "consentd/Daemon/ExtensionManager.h"
#include "consentd/Daemon/FamilyPermissionService.h"
#include "consentd/Daemon/LocalNotificationHandler.h"
#include "consentd/Daemon/RemoteNotificationPayload.h"
#include "consentd/Daemon/RequestReplyMapping.h"
#include "consentd/Daemon/RequestStore.h"
#include "consentd/Nodwell/KJDescription.h"
#include "consentd/Nodwell/KJLogConfig.h"
#include "platform/core/ValueCodec.h"

namespace consentd {
namespace {
constexpr const char* kClass = "RequesterRemoteNotificationTask";

KJExpected<KJResult> requestResultFromResult(const platform::Value& object) {
  if (!object.isDictionary()) return KJError(101, "Invalid Response", "Server response object is nil");
  const platform::Value& info = object["requestInfo"];
  auto text = [](const platform::Value& value) -> std::optional<std::string> {
    if (!value.isString()) return std::nullopt;
    return value.stringValue();
  };
  std::optional<std::string> bundle = text(info["salables"]["bundleIdentifier"]);
  std::optional<std::string> buyParams = text(info["buyParams"]);
  std::optional<std::string> velmId = text(info["salables"]["velmId"]);
  std::optional<std::string> productType = text(info["productType"]);
  if (!buyParams || !velmId || !productType)
    return KJError(101, "Invalid Response", "Server response missing values");
  return KJResult(bundle, *buyParams, *velmId, *productType);
}

void notifyExtensionWithResult(const KJResult& result) {
  const auto& log = KJLogConfig::sharedDaemonConfig();
  log.notice("%{public}s: Notifying extension.", kClass);
  std::optional<KJError> error;
  if (ExtensionManager::sharedExtensionManager().notifyWithResult(result, &error))
    log.notice("%{public}s: Notified extension succesfully.", kClass);
  else
    log.error("%{public}s: Failed to notify extension. Error: %{public}s.", kClass,
              error ? error->description().c_str() : "(null)");
}
}  // namespace

RequesterRemoteNotificationTask::RequesterRemoteNotificationTask(platform::Value payload)
    : fPayload(std::move(payload)) {}

std::optional<std::string> RequesterRemoteNotificationTask::requestIdentifier() const {
  return RemoteNotificationPayload::requestIdentifier(fPayload);
}

int64_t RequesterRemoteNotificationTask::requestStatus() const {
  return RemoteNotificationPayload::requestStatus(fPayload);
}

PVMBinaryPromise::Ptr RequesterRemoteNotificationTask::perform() {
  return performBinaryTaskWithBlock([this]() -> std::optional<KJError> {
    const auto& log = KJLogConfig::sharedDaemonConfig();
    log.notice("%{public}s: Starting requester remote notification task. Payload: %{public}s", kClass,
               kjLogValue(fPayload).c_str());
    if (auto error = RemoteNotificationPayload::check(fPayload)) return error;
    const int64_t status = requestStatus();
    const std::string identifier = *requestIdentifier();
    if (status != 0 && status != 1) return std::nullopt;
    auto reply = FamilyPermissionService::getRequestInfo(kClass, identifier);
    // The request leaves the store only once its answer was fetched and
    // delivered (notification, extension), so a later push can still deliver
    // an answer that a server failure or a kill on the way held back; a kill
    // after the delivery may at worst deliver it twice.
    if (!reply) return reply.error();
    log.notice("%{public}s: Received server result: %{public}s", kClass,
               kjLogValue(reply->object).c_str());
    std::optional<KJError> error;
    auto request = RequestReplyMapping::requesterRequestFromResult(reply->object, identifier, status);
    if (request) {
      log.notice("%{public}s: Decoded server response. Request: %{public}s", kClass, request->description().c_str());
      LocalNotificationHandler::sharedHandler().presentNotificationWithRequest(request.value(), false);
    } else {
      error = request.error();
    }
    if (status == 1) {
      auto result = requestResultFromResult(reply->object);
      if (result) {
        log.notice("%{public}s: Decoded server response. Result: %{public}s", kClass,
                   kjLogText(result->itemIdentifier()).c_str());
        notifyExtensionWithResult(result.value());
        error.reset();
      } else {
        error = result.error();
      }
    }
    RequestStore::Change removed = RequestStore::sharedStore().removeRequestWithIdentifier(identifier);
    if (!RequestStore::sharedStore().flush(removed))
      log.error("%{public}s: The answered request could not be removed from the store", kClass);
    return error;
  });
}

}  // namespace consentd
