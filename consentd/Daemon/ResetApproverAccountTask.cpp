#include "consentd/Daemon/ResetApproverAccountTask.h"

#include "consentd/Daemon/BiometricsHandler.h"
#include "consentd/Daemon/LocalNotificationHandler.h"
#include "consentd/Nodwell/KJDefaults.h"
#include "consentd/Nodwell/KJLogConfig.h"

namespace consentd {

PVMBinaryPromise::Ptr ResetApproverAccountTask::perform() {
  return performBinaryTaskWithBlock([]() -> std::optional<KJError> {
    KJLogConfig::sharedDaemonConfig().notice("%{public}s: Starting reset approver account task", "ResetApproverAccountTask");
    KJDefaults::setIsApprover(false);
    BiometricsHandler::reset();
    LocalNotificationHandler& notifications = LocalNotificationHandler::sharedHandler();
    for (const Request& request : notifications.presentedRequests())
      if (request.status() == -1) notifications.dismissNotificationWithIdentifier(request.identifier());
    return std::nullopt;
  });
}

}  // namespace consentd
