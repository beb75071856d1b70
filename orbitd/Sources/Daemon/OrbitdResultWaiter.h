#pragma once

#include <memory>
#include <string>

#include "orbitd/Sources/HAL/GnssDevice.h"

// A one-shot gnss::Result that an engine completion sets and one thread waits
// for (the engine build, the blocking stop). The engine owes every completion
// exactly one call; this holds also when it does not:
// - a second (or later) call is logged and ignored, the first result stays;
// - a completion destroyed without having been called sets kAborted, so the
//   waiter is released instead of waiting for ever.
//
// Threads: the completion may be called and destroyed on any thread; wait()
// on one thread.
class OrbitdResultWaiter {
 public:
  // `what` names the operation in the log lines.
  explicit OrbitdResultWaiter(std::string what);
  ~OrbitdResultWaiter();
  OrbitdResultWaiter(const OrbitdResultWaiter&) = delete;
  OrbitdResultWaiter& operator=(const OrbitdResultWaiter&) = delete;

  // The completion to hand to the engine; copies of it share one slot. Call
  // once per waiter.
  gnss::Device::Completion completion();
  // Blocks until the completion has been called or dropped; returns the
  // first result (kAborted when dropped uncalled).
  gnss::Result wait();

 private:
  struct State;
  struct Guard;
  std::shared_ptr<State> fState;
};
