#pragma once

#include <cstdint>

namespace platform::dispatch {

// The run loop of the main thread: runs the tasks of the main queue
// (Queue::main()). Only the main thread of the process may run it; it may be
// run again from inside a main-queue task (the inner run services the main
// queue until it returns). Slices are measured in real time (CLOCK_MONOTONIC),
// not on an installed test clock.
namespace runloop {

enum class Result : uint8_t {
  kTimedOut,  // the slice ended
  kStopped,   // stop() was called
};

// Services the main queue until stop() is called. The daemons call it last
// in main; it returns only for a stop.
void runForever();

// Services the main queue for at most durationNs, then returns kTimedOut,
// or earlier with kStopped when stop() is called. A slice does not end
// because a task has been handled.
Result runFor(uint64_t durationNs);

// Makes the current run return kStopped as soon as the task it runs, if
// any, has finished. Called while no run is active, it makes the next run
// return at once. Safe to call from any thread.
void stop();

}  // namespace runloop
}  // namespace platform::dispatch
