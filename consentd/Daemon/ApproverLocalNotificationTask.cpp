#include "consentd/Daemon/ApproverLocalNotificationTask.h"

#include "consentd/Daemon/ProductPagePresenter.h"
#include "consentd/Nodwell/KJLogConfig.h"

namespace consentd {

PVMBinaryPromise::Ptr ApproverLocalNotificationTask::perform() {
  return performBinaryTaskWithBlock([this]() -> std::optional<KJError> {
    KJLogConfig::sharedDaemonConfig().notice(
        "%{public}s: Starting handle approver local notification task. Request: %{public}s",
        "ApproverLocalNotificationTask", fRequest.description().c_str());
    std::optional<KJError> error;
    // The notification stays shown until the answer is sent.
    if (ProductPagePresenter::presentRequest(fRequest, &error)) return std::nullopt;
    return error ? *error : KJError(0, "Could not present payload", "");
  });
}

}  // namespace consentd
