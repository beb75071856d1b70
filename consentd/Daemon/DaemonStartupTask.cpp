#include "consentd/Daemon/DaemonStartupTask.h"

#include "consentd/Daemon/ConnectionReceiver.h"
#include "consentd/Daemon/LocalNotificationHandler.h"
#include "consentd/Daemon/RemoteNotificationHandler.h"
#include "consentd/Nodwell/KJLogConfig.h"

namespace consentd {

PVMBinaryPromise::Ptr DaemonStartupTask::perform() {
  return performBinaryTaskWithBlock([]() -> std::optional<KJError> {
    KJLogConfig::sharedDaemonConfig().notice("%{public}s: Starting daemon startup task", "DaemonStartupTask");
    ConnectionReceiver::sharedReceiver().start();
    LocalNotificationHandler::sharedHandler().start();
    RemoteNotificationHandler::sharedHandler().start();
    return std::nullopt;
  });
}

}  // namespace consentd
