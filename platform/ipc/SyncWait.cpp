// Synchronous waits that keep serving: while a thread waits for a reply, the
// work of connections whose target queue is the one the thread runs on is
// run right there, so a call chain A -> B -> A on the same queue completes.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/ipc/ConnectionState.h"

namespace platform::ipc::detail {
namespace {

struct Hub {
  std::mutex mutex;
  std::condition_variable changed;
  uint64_t generation = 0;
  std::atomic<int> waiters{0};
  std::vector<std::weak_ptr<Connection::State>> connections;
  size_t registrations = 0;
};

Hub& hub() {
  static Hub* instance = new Hub();  // never destroyed; used during exit
  return *instance;
}

}  // namespace

void registerConnection(const std::shared_ptr<Connection::State>& state) {
  Hub& h = hub();
  std::lock_guard lock(h.mutex);
  if (++h.registrations % 64 == 0) {
    std::erase_if(h.connections, [](const auto& weak) { return weak.expired(); });
  }
  h.connections.push_back(state);
}

void notifySyncWaiters() {
  Hub& h = hub();
  if (h.waiters.load() == 0) return;
  {
    std::lock_guard lock(h.mutex);
    ++h.generation;
  }
  h.changed.notify_all();
}

void waitServing(const std::shared_ptr<Connection::State>& state, SyncSlot& slot) {
  Hub& h = hub();
  h.waiters.fetch_add(1);
  for (;;) {
    uint64_t generation;
    std::vector<std::shared_ptr<Connection::State>> candidates;
    {
      std::lock_guard lock(h.mutex);
      generation = h.generation;
      for (const auto& weak : h.connections)
        if (auto candidate = weak.lock()) candidates.push_back(std::move(candidate));
    }
    {
      std::lock_guard lock(state->mutex);
      if (slot.done) break;
    }
    bool served = false;
    for (const auto& candidate : candidates) {
      if (candidate->serveOneIfCurrent()) {
        served = true;
        break;
      }
    }
    candidates.clear();
    if (served) continue;
    std::unique_lock lock(h.mutex);
    h.changed.wait(lock, [&] { return h.generation != generation; });
  }
  h.waiters.fetch_sub(1);
}

}  // namespace platform::ipc::detail
