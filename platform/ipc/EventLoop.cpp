#include "platform/ipc/EventLoop.h"

#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/log/Log.h"

namespace platform::ipc::detail {

struct EventLoop::Impl {
  int epoll = -1;
  std::mutex mutex;
  std::condition_variable idle;
  uint64_t nextId = 1;
  std::unordered_map<uint64_t, std::weak_ptr<Source>> sources;
  // The id whose handler runs right now on the loop thread (0: none), so
  // remove() from another thread can wait for that handler to finish.
  uint64_t running = 0;
  std::thread::id loopThread;
};

EventLoop& EventLoop::shared() {
  // Never destroyed: sources may be released during process exit.
  static EventLoop* loop = new EventLoop();
  return *loop;
}

EventLoop::EventLoop() : fImpl(new Impl) {
  fImpl->epoll = ::epoll_create1(EPOLL_CLOEXEC);
  static const auto& log = platform::log::handle("com.lumaro.platform", "ipc");
  PLATFORM_ASSERT(log, fImpl->epoll >= 0);
  std::thread thread([this] { run(); });
  fImpl->loopThread = thread.get_id();
  thread.detach();
}

bool EventLoop::isLoopThread() const { return std::this_thread::get_id() == fImpl->loopThread; }

uint64_t EventLoop::add(int fd, uint32_t events, std::weak_ptr<Source> source) {
  uint64_t id;
  {
    std::lock_guard lock(fImpl->mutex);
    id = fImpl->nextId++;
    fImpl->sources.emplace(id, std::move(source));
  }
  epoll_event event{};
  event.events = events;
  event.data.u64 = id;
  if (::epoll_ctl(fImpl->epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
    std::lock_guard lock(fImpl->mutex);
    fImpl->sources.erase(id);
    return 0;
  }
  return id;
}

void EventLoop::modify(uint64_t id, int fd, uint32_t events) {
  if (id == 0) return;
  epoll_event event{};
  event.events = events;
  event.data.u64 = id;
  ::epoll_ctl(fImpl->epoll, EPOLL_CTL_MOD, fd, &event);
}

void EventLoop::remove(uint64_t id, int fd) {
  if (id == 0) return;
  ::epoll_ctl(fImpl->epoll, EPOLL_CTL_DEL, fd, nullptr);
  std::unique_lock lock(fImpl->mutex);
  fImpl->sources.erase(id);
  if (!isLoopThread()) fImpl->idle.wait(lock, [&] { return fImpl->running != id; });
}

void EventLoop::run() {
  pthread_setname_np(pthread_self(), "zyphlink.io");
  epoll_event events[64];
  for (;;) {
    int n = ::epoll_wait(fImpl->epoll, events, 64, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < n; ++i) {
      uint64_t id = events[i].data.u64;
      std::shared_ptr<Source> source;
      {
        std::lock_guard lock(fImpl->mutex);
        auto it = fImpl->sources.find(id);
        if (it == fImpl->sources.end()) continue;
        source = it->second.lock();
        if (!source) continue;
        fImpl->running = id;
      }
      source->handleEvents(events[i].events);
      {
        std::lock_guard lock(fImpl->mutex);
        fImpl->running = 0;
      }
      fImpl->idle.notify_all();
      // The last reference may go here, on the loop thread; the source's
      // destructor then removes itself (no wait on this thread).
      source.reset();
    }
  }
}

}  // namespace platform::ipc::detail
