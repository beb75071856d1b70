#include "consentd/Daemon/ResetRequesterAccountTask.h"

#include "consentd/Daemon/RequestStore.h"
#include "consentd/Daemon/LocalNotificationHandler.h"
#include "consentd/Nodwell/KJDefaults.h"
#include "consentd/Nodwell/KJLogConfig.h"

namespace consentd {

PVMBinaryPromise::Ptr ResetRequesterAccountTask::perform() {
  return performBinaryTaskWithBlock([]() -> std::optional<KJError> {
    KJLogConfig::sharedDaemonConfig().notice("%{public}s: Starting reset requester account task", "ResetRequesterAccountTask");
    KJDefaults::setIsRequester(false);
    RequestStore::Change cleared = RequestStore::sharedStore().clearRequests();
    // The reset is confirmed only once the store's file is gone: a request
    // left on disk would come back at the next start.
    if (!RequestStore::sharedStore().flush(cleared))
      return KJError(0, "Store error", "The requests could not be removed from the store");
    LocalNotificationHandler& notifications = LocalNotificationHandler::sharedHandler();
    for (const Request& request : notifications.presentedRequests())
      if (request.status() == 0 || request.status() == 1) notifications.dismissNotificationWithIdentifier(request.identifier());
    return std::nullopt;
  });
}

}  // namespace consentd
