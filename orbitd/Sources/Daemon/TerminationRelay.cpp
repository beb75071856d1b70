/*
 * Keeps at most one unhandled signal under the mutex and calls the handler outside it, through a
 * copy, so that a handler may itself use the relay without deadlock.
 */
#include "orbitd/Sources/Daemon/TerminationRelay.h"

#include <utility>

void TerminationRelay::signal() {
  Handler handler;
  {
    std::lock_guard lock(fMutex);
    if (!fHandler) {
      fPending = true;
      return;
    }
    handler = fHandler;
  }
  handler();
}

void TerminationRelay::set(Handler handler) {
  bool pending;
  {
    std::lock_guard lock(fMutex);
    fHandler = handler;
    pending = std::exchange(fPending, false);
  }
  if (pending && handler) handler();
}

void TerminationRelay::clear() {
  std::lock_guard lock(fMutex);
  fHandler = nullptr;
}
