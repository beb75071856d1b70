#include <csignal>
#include <cstdlib>

#include "consentd/Daemon/RequestStore.h"
#include "consentd/Daemon/RunLoop.h"
#include "consentd/Nodwell/KJLogConfig.h"
#include "platform/ipc/Listener.h"
#include "platform/system/DaemonUsage.h"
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

namespace {
constexpr platform::system::DaemonUsage kUsage{
    "consentd",
    "The consent daemon: carries purchase-approval requests between family members;\nends by itself when idle.\n",
    "  CONSENTD_RUN_SLICE_MS   how long one run of its run loop lasts (15000)\n"};
}  // namespace

int main(int argc, char** argv) {
  const int status = platform::system::checkDaemonStart(argc, argv, kUsage, platform::ipc::Listener::runtimeDirectory());
  if (status >= 0) return status;
  platform::system::SignalThread::shared().install(SIGTERM, onTermination);
  consentd::DaemonRunLoop runLoop;
  runLoop.runUntilIdleExit();
  return 0;
}
