#include "consentd/Daemon/RunLoop.h"

#include <cstdlib>
#include <string>

#include "consentd/Daemon/DaemonActivity.h"
#include "consentd/Daemon/DaemonStartupTask.h"
#include "consentd/Daemon/RequestStore.h"
#include "consentd/Nodwell/KJLogConfig.h"
#include "platform/dispatch/RunLoop.h"

namespace consentd {

uint64_t RunLoop::sliceNs() {
  if (const char* text = std::getenv("CONSENTD_RUN_SLICE_MS")) {
    char* end = nullptr;
    unsigned long long ms = std::strtoull(text, &end, 10);
    if (end != text && *end == '\0' && ms > 0) return ms * 1000000ull;
  }
  return 15ull * 1000000000ull;
}

void RunLoop::runUntilIdleExit() {
  std::optional<KJError> error;
  if (!performStartupWithError(&error) || error) {
    KJLogConfig::sharedDaemonConfig().error("%{public}s: Failed to startup daemon. Error: %{public}s", "RunLoop",
                                            error ? error->description().c_str() : "(null)");
    return;
  }
  _run();
}

bool RunLoop::performStartupWithError(std::optional<KJError>* error) {
  error->reset();
  return true;
}

void RunLoop::_run() {
  namespace runloop = platform::dispatch::runloop;
  const uint64_t slice = sliceNs();
  for (;;) {
    const uint64_t epoch = DaemonActivity::epoch();
    if (runloop::runFor(slice) == runloop::Result::kStopped) break;
    if (!DaemonActivity::isIdle() || DaemonActivity::epoch() != epoch) continue;
    // Idle for a whole slice: queued store writes reach the disk first.
    RequestStore::sharedStore().flush();
    if (DaemonActivity::isIdle() && DaemonActivity::epoch() == epoch) break;
  }
  KJLogConfig::sharedDaemonConfig().notice("%{public}s: Stopping for idle-exit", "RunLoop");
}

bool DaemonRunLoop::performStartupWithError(std::optional<KJError>* error) {
  KJLogConfig::sharedDaemonConfig().notice("%{public}s: Starting consentd (%s - %s)", "DaemonRunLoop", __DATE__,
                                           __TIME__);
  auto task = std::make_shared<DaemonStartupTask>();
  KJError failure(0, "", "");
  std::optional<bool> ok = task->perform()->resultWithError(&failure);
  if (!ok) *error = failure;
  return ok.value_or(false);
}

}  // namespace consentd
