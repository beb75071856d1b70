#pragma once

#include <cstdint>
#include <memory>

#include "platform/dispatch/Queue.h"

namespace platform::dispatch {

// The continuous-clock time (platform/clock continuousNs, counting during
// sleep) delayNs from now, saturating at the end of the clock.
uint64_t fromNow(uint64_t delayNs);

// A one-shot or repeating timer whose handler runs on a target queue.
//
// A new timer is idle: it fires only once it has been given a time with
// setTimer and has been resumed. Its handler never runs twice at the same
// time, also on a concurrent target queue; fires that fall due while the
// handler is queued or running are merged into one later run. A repeating
// timer keeps its phase (start + n * interval); after a gap longer than an
// interval (the queue was busy, or time jumped) it fires once and goes on
// with the next point of its phase that lies in the future.
//
// cancel never blocks, and no handler starts after cancel has returned: not
// when cancel is called from the handler itself, nor from another thread
// while the handler runs (that run finishes; no further run starts).
// Destroying the timer cancels it.
//
// The members may be called from any thread, but one Timer object must not
// be used by two threads at once (as for any object); the handler may call
// setTimer and cancel on its own timer.
class Timer {
 public:
  struct State;  // implementation (TimerService.h, internal)

  // An idle timer whose handler will run on the target queue.
  Timer(Queue target, Task handler);
  ~Timer();
  Timer(Timer&& other) noexcept;
  Timer& operator=(Timer&& other) noexcept;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // The timer fires first at startNs on the continuous clock (see fromNow),
  // then every intervalNs; an interval of 0 makes it fire once. leewayNs is
  // how much later than its time the system may fire it; it never fires
  // earlier (this implementation fires as soon as the time has come, so the
  // leeway is only an allowance). Calling it again replaces the schedule at
  // once. No effect on a cancelled timer.
  void setTimer(uint64_t startNs, uint64_t intervalNs, uint64_t leewayNs);

  // Starts delivery. Before the first resume no handler runs; calling it
  // again has no effect.
  void resume();

  // See the class comment. Calling it again has no effect.
  void cancel();

  bool isCancelled() const;

 private:
  std::shared_ptr<State> fState;
};

}  // namespace platform::dispatch
