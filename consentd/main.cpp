#include <csignal>
#include <cstdlib>

#include "consentd/Daemon/RequestStore.h"
#include "consentd/Daemon/RunLoop.h"
#include "consentd/Nodwell/KJLogConfig.h"
#include "platform/system/SignalThread.h"

namespace {

// A stop by the service manager: the store's queued file work reaches the
// disk, then the process ends at once (tasks still running have confirmed
// nothing yet). Runs on the signal thread, not in signal context.
void onTermination(int) {
  const auto& log = consentd::KJLogConfig::sharedDaemonConfig();
  log.notice("%{public}s: Received SIGTERM, finishing file work", "main");
  consentd::RequestStore::sharedStore().flush();
  log.notice("%{public}s: Stopping for SIGTERM", "main");
  std::_Exit(0);
}

}  // namespace

int main() {
  platform::system::SignalThread::shared().install(SIGTERM, onTermination);
  consentd::DaemonRunLoop runLoop;
  runLoop.runUntilIdleExit();
  return 0;
}
