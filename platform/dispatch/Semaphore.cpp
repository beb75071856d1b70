#include "platform/dispatch/Semaphore.h"

#include "platform/dispatch/Wait.h"

namespace platform::dispatch {

// Notifies under the lock: a waiter may destroy the semaphore as soon as
// its wait returns (the usual completion pattern).
void Semaphore::signal() {
  std::lock_guard lock(fMutex);
  ++fValue;
  fCondition.notify_one();
}

bool Semaphore::wait(uint64_t timeoutNs) {
  std::unique_lock lock(fMutex);
  if (!waitFor(fCondition, lock, timeoutNs, [&] { return fValue > 0; })) return false;
  --fValue;
  return true;
}

}  // namespace platform::dispatch
