#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/clock/Clock.h"

namespace platform::dispatch {

// Drives timers (Timer, Queue::after) deterministically in tests, without
// sleeping. While a VirtualClock exists it installs a ManualClock for the
// process (platform/clock) and timers fire only from advance() and
// runDue(), never on their own. At most one may exist at a time; create it
// before the timers it drives (timers set earlier are in real time and wait
// until it is gone). Timers still set when it is destroyed never fire.
//
// Used by one test thread. Handlers that target the main queue are run by
// advance() itself when it is called on the main thread; otherwise the main
// thread must be running its run loop. A handler must not wait for the
// thread that calls advance().
class VirtualClock {
 public:
  VirtualClock();
  ~VirtualClock();
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  clock::ManualClock& clock() { return fClock.clock(); }
  uint64_t now() { return fClock.clock().continuousNs(); }

  // Moves the clock forward by ns. It stops at every time within that span
  // at which a timer falls due, in order: there the clock reads that time,
  // every due handler is queued onto its target queue, and advance waits
  // until they have run (including what they set for the same time) before
  // moving on. Returns the number of handler runs.
  size_t advance(uint64_t ns);

  // Fires what is due at the current reading (for example after
  // clock().sleep(), which jumps without stopping) and waits for it, as
  // advance does. Returns the number of handler runs.
  size_t runDue();

 private:
  clock::ScopedManualClock fClock;
};

}  // namespace platform::dispatch
