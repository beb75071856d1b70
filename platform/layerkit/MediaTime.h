#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Media time and the host's main-thread timers.
//
// ZQCurrentMediaTime is the host's frame clock in seconds (the monotonic
// clock, or a ManualMediaClock in tests). Work scheduled with mainQueueAfter
// runs when the host's main loop calls runDueMainWork at or after its time;
// the host calls it on the main thread together with
// ZQDisplayLink::renderFrame. Main thread only, except ZQCurrentMediaTime.
namespace zq {

double ZQCurrentMediaTime();

// Replaces the media clock for its lifetime: time stands still until set or
// advanced. At most one at a time; created and used by one test thread.
class ManualMediaClock {
 public:
  explicit ManualMediaClock(double start = 1000.0);
  ~ManualMediaClock();
  ManualMediaClock(const ManualMediaClock&) = delete;
  ManualMediaClock& operator=(const ManualMediaClock&) = delete;

  double now() const;
  void set(double seconds);
  void advance(double seconds) { set(now() + seconds); }
};

// Runs task on the main thread delayNs nanoseconds of media time from now.
void mainQueueAfter(uint64_t delayNs, std::function<void()> task);

// Runs, in time order, the work whose time has come (also work that it
// schedules for a time already passed). Returns the number of tasks run.
size_t runDueMainWork();

// Number of tasks waiting.
size_t pendingMainWork();

}  // namespace zq
