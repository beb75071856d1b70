/*
 * Keeps a count of work in flight and the pending notifications under one mutex, in a State shared
 * by all copies of a Group; the leave that brings the count to 0 wakes the waiters and queues the
 * notifications.
 */
#include "platform/dispatch/Group.h"

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/dispatch/QueueCore.h"
#include "platform/dispatch/Wait.h"

namespace platform::dispatch {

struct Group::State {
  std::mutex mutex;
  std::condition_variable empty;
  int64_t count = 0;
  std::vector<std::pair<Queue, Task>> notifications;
};

Group::Group() : fState(std::make_shared<State>()) {}

void Group::enter() const {
  std::lock_guard lock(fState->mutex);
  ++fState->count;
}

void Group::leave() const {
  std::vector<std::pair<Queue, Task>> due;
  {
    std::lock_guard lock(fState->mutex);
    PLATFORM_ASSERT(dispatchLog(), fState->count > 0);
    if (--fState->count > 0) return;
    due.swap(fState->notifications);
    fState->empty.notify_all();
  }
  // Runs after unlocking, so a task that starts at once can use this group without contending for
  // its mutex.
  for (auto& [queue, task] : due) queue.core()->enqueue(std::move(task));
}

void Group::async(const Queue& queue, Task task) const {
  // Entering first keeps a following wait or notify from seeing an empty group.
  enter();
  queue.async([group = *this, task = std::move(task)] {
    task();
    group.leave();
  });
}

void Group::notify(const Queue& queue, Task task) const {
  {
    std::lock_guard lock(fState->mutex);
    // Test and registration share one lock, so the last leave cannot slip between them and miss
    // the task.
    if (fState->count > 0) {
      fState->notifications.emplace_back(queue, std::move(task));
      return;
    }
  }
  queue.async(std::move(task));
}

bool Group::wait(uint64_t timeoutNs) const {
  std::unique_lock lock(fState->mutex);
  return waitFor(fState->empty, lock, timeoutNs, [&] { return fState->count == 0; });
}

}  // namespace platform::dispatch
