#include "consentd/Daemon/RequesterLocalNotificationTask.h"

#include "consentd/Daemon/LocalNotificationHandler.h"
#include "consentd/Nodwell/KJLogConfig.h"

namespace consentd {

PVMBinaryPromise::Ptr RequesterLocalNotificationTask::perform() {
  return performBinaryTaskWithBlock([this]() -> std::optional<KJError> {
    KJLogConfig::sharedDaemonConfig().notice(
        "%{public}s: Starting handle requester local notification task. Request: %{public}s",
        "RequesterLocalNotificationTask", fRequest.description().c_str());
    LocalNotificationHandler::sharedHandler().dismissNotificationWithIdentifier(fRequest.identifier());
    return std::nullopt;
  });
}

}  // namespace consentd
