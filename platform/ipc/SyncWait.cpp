// Synchronous waits that keep serving: while a thread waits for a reply, the
// work of connections whose target queue is the one the thread runs on is
// run right there, so a call chain A -> B -> A on the same queue completes.
// When nothing else needs the connection's socket, the waiting thread reads
// it itself, so the reply reaches it without a switch through an I/O thread.

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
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
  std::vector<int> pollers;  // eventfds of the threads waiting in poll
};

Hub& hub() {
  static Hub* instance = new Hub();  // never destroyed; used during exit
  return *instance;
}

// The calling thread's eventfd, made on first use and kept for the thread.
int threadWake() {
  struct Wake {
    int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ~Wake() {
      if (fd >= 0) ::close(fd);
    }
  };
  thread_local Wake wake;
  return wake.fd;
}

// Waits for the connection's socket or a notification, handling what the
// socket brings on this thread. False when the socket is not free to take
// (not connected, or an I/O thread handles it now).
bool waitOnSocket(const std::shared_ptr<Connection::State>& state, uint64_t generation) {
  const int wake = threadWake();
  if (wake < 0) return false;
  int fd;
  uint64_t id;
  {
    std::lock_guard lock(state->mutex);
    if (!state->connected || state->handshaking || !state->loopId) return false;
    fd = state->socket.get();
    id = state->loopId;
  }
  EventLoop& loop = EventLoop::shared();
  std::optional<uint32_t> events = loop.borrow(id, wake);
  if (!events) return false;
  Hub& h = hub();
  bool changed;
  {
    std::lock_guard lock(h.mutex);
    changed = h.generation != generation;
    if (!changed) h.pollers.push_back(wake);
  }
  if (!changed) {
    // epoll's EPOLLIN, EPOLLOUT and EPOLLRDHUP are poll's bits too.
    pollfd fds[2] = {{fd, static_cast<short>(*events), 0}, {wake, POLLIN, 0}};
    int n;
    do {
      n = ::poll(fds, 2, -1);
    } while (n < 0 && errno == EINTR);
    {
      std::lock_guard lock(h.mutex);
      std::erase(h.pollers, wake);
    }
    uint64_t count;
    while (::read(wake, &count, sizeof count) > 0) {
    }
    if (n > 0 && fds[0].revents != 0) {
      bool same;
      {
        std::lock_guard lock(state->mutex);
        same = state->loopId == id;
      }
      if (same) state->handleEvents(static_cast<uint32_t>(fds[0].revents));
    }
  }
  loop.giveBack(id);
  return true;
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
    for (int fd : h.pollers) {
      uint64_t one = 1;
      [[maybe_unused]] auto written = ::write(fd, &one, sizeof one);
    }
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
      if (candidate->serveOneHere()) {
        served = true;
        break;
      }
    }
    candidates.clear();
    if (served) continue;
    if (waitOnSocket(state, generation)) continue;
    std::unique_lock lock(h.mutex);
    h.changed.wait(lock, [&] { return h.generation != generation; });
  }
  h.waiters.fetch_sub(1);
}

}  // namespace platform::ipc::detail
