/*
 * Feeds the main queue to the main thread: enqueue and stop change shared state under one mutex,
 * and the main thread takes tasks off in order, in run until a stop or the deadline, in drain
 * until nothing is queued. The runloop functions forward to the single MainCore.
 */
#include "platform/dispatch/RunLoop.h"

#include <algorithm>
#include <chrono>

#include "platform/dispatch/QueueCore.h"

namespace platform::dispatch {
namespace {

uint64_t steadyNs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace

MainCore& MainCore::instance() {
  static MainCore* core = new MainCore();
  return *core;
}

void MainCore::enqueue(Task task) {
  {
    std::lock_guard lock(fMutex);
    fTasks.push_back(std::move(task));
  }
  fCondition.notify_one();
}

runloop::Result MainCore::run(const uint64_t* deadlineNs) {
  PLATFORM_ASSERT(dispatchLog(), isMainThread());
  for (;;) {
    Task task;
    {
      std::unique_lock lock(fMutex);
      auto ready = [&] { return fStopRequested || !fTasks.empty(); };
      if (deadlineNs == nullptr) {
        fCondition.wait(lock, ready);
      } else {
        uint64_t now = steadyNs();
        // Checked before every task, so a steady flow of tasks cannot outlast the slice, and a
        // slice of 0 runs none.
        if (now >= *deadlineNs) return runloop::Result::kTimedOut;
        // Waits in pieces of at most an hour, so that no duration overflows.
        uint64_t piece = std::min<uint64_t>(*deadlineNs - now, 3'600'000'000'000ULL);
        if (!fCondition.wait_for(lock, std::chrono::nanoseconds(piece), ready)) continue;
      }
      // A stop goes ahead of queued tasks, which stay for the next run. Clearing the flag makes
      // one stop end one run, the innermost when runs are nested.
      if (fStopRequested) {
        fStopRequested = false;
        return runloop::Result::kStopped;
      }
      task = std::move(fTasks.front());
      fTasks.pop_front();
    }
    // The lock is released by now, so the task may itself enqueue, stop or run the loop again.
    runAsCurrent(this, task);
  }
}

size_t MainCore::drain() {
  PLATFORM_ASSERT(dispatchLog(), isMainThread());
  size_t count = 0;
  for (;;) {
    Task task;
    {
      std::lock_guard lock(fMutex);
      if (fTasks.empty()) return count;
      task = std::move(fTasks.front());
      fTasks.pop_front();
    }
    runAsCurrent(this, task);
    ++count;
  }
}

void MainCore::stop() {
  {
    std::lock_guard lock(fMutex);
    fStopRequested = true;
  }
  fCondition.notify_one();
}

namespace runloop {

void runForever() { MainCore::instance().run(nullptr); }

Result runFor(uint64_t durationNs) {
  uint64_t now = steadyNs();
  // Saturates: with now at 1000, a duration of UINT64_MAX would wrap to 999, a deadline already
  // past.
  uint64_t deadline = durationNs > UINT64_MAX - now ? UINT64_MAX : now + durationNs;
  return MainCore::instance().run(&deadline);
}

void stop() { MainCore::instance().stop(); }

}  // namespace runloop
}  // namespace platform::dispatch
