#include "consentd/Daemon/ApproverRemoteNotificationTask.h"

#include "consentd/Daemon/FamilyPermissionService.h"
#include "consentd/Daemon/LocalNotificationHandler.h"
#include "consentd/Daemon/RemoteNotificationPayload.h"
#include "consentd/Daemon/RequestReplyMapping.h"
#include "consentd/Nodwell/KJDefaults.h"
#include "consentd/Nodwell/KJDescription.h"
#include "consentd/Nodwell/KJLogConfig.h"
#include "platform/core/ValueCodec.h"

namespace consentd {
namespace {
constexpr const char* kClass = "ApproverRemoteNotificationTask";
}

ApproverRemoteNotificationTask::ApproverRemoteNotificationTask(platform::Value payload) : fPayload(std::move(payload)) {}

std::optional<std::string> ApproverRemoteNotificationTask::requestIdentifier() const {
  return RemoteNotificationPayload::requestIdentifier(fPayload);
}

int64_t ApproverRemoteNotificationTask::requestStatus() const { return RemoteNotificationPayload::requestStatus(fPayload); }

PVMBinaryPromise::Ptr ApproverRemoteNotificationTask::perform() {
  return performBinaryTaskWithBlock([this]() -> std::optional<KJError> {
    const auto& log = KJLogConfig::sharedDaemonConfig();
    log.notice("%{public}s: Starting handle approver remote notification task. Payload: %{public}s", kClass,
               kjLogValue(fPayload).c_str());
    KJDefaults::setIsApprover(true);
    if (auto error = RemoteNotificationPayload::check(fPayload)) return error;
    const int64_t status = requestStatus();
    const std::string identifier = *requestIdentifier();
    if (status == 0 || status == 1) {
      LocalNotificationHandler::sharedHandler().dismissNotificationWithIdentifier(identifier);
      return std::nullopt;
    }
    if (status != -1) return std::nullopt;
    auto reply = FamilyPermissionService::getRequestInfo(kClass, identifier);
    if (!reply) return reply.error();
    log.notice("%{public}s: Received server result: %{public}s", kClass,
               kjLogValue(reply->object).c_str());
    auto request = RequestReplyMapping::approverRequestFromResult(reply->object, identifier);
    if (!request) return request.error();
    log.notice("%{public}s: Decoded server result. Request: %{public}s", kClass, request->description().c_str());
    LocalNotificationHandler::sharedHandler().presentNotificationWithRequest(request.value(), false);
    return std::nullopt;
  });
}

}  // namespace consentd
