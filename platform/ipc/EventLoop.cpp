#include "platform/ipc/EventLoop.h"

#include <pthread.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/log/Log.h"

namespace platform::ipc::detail {
namespace {

// Up to two threads: while one runs a handler's task in place of the target
// queue's thread, the other keeps serving the sockets. The second starts
// when a task first runs in place.
constexpr int kThreads = 2;

thread_local bool tLoopThread = false;
// Tasks queued by the handler that runs on this thread (see post()).
thread_local std::vector<std::pair<platform::dispatch::Queue, platform::dispatch::Task>>* tPosted =
    nullptr;

}  // namespace

struct EventLoop::Impl {
  struct Entry {
    std::weak_ptr<Source> source;
    int fd = -1;
    uint32_t events = 0;
  };
  int epoll = -1;
  std::mutex mutex;
  std::condition_variable idle;
  uint64_t nextId = 1;
  std::unordered_map<uint64_t, Entry> sources;
  // The ids whose handler runs right now, with the thread that runs it, so
  // remove() from elsewhere can wait for that handler to finish and the
  // watch is armed again only afterwards. A borrowed source (see borrow())
  // is not waited for; a change of its events wakes the borrower.
  struct Running {
    std::thread::id thread;
    int borrowerWake = -1;  // borrowed: the borrower's eventfd
  };
  std::unordered_map<uint64_t, Running> running;
  int threads = 0;
  // Threads running handlers' tasks in place of their queues.
  int inPlace = 0;

  void arm(int op, int fd, uint64_t id, uint32_t events) {
    epoll_event event{};
    event.events = events | EPOLLONESHOT;
    event.data.u64 = id;
    ::epoll_ctl(epoll, op, fd, &event);
  }
};

TestHooks& testHooks() {
  static TestHooks* hooks = new TestHooks();  // never destroyed: used during exit
  return *hooks;
}

EventLoop& EventLoop::shared() {
  // Never destroyed: sources may be released during process exit.
  static EventLoop* loop = new EventLoop();
  return *loop;
}

EventLoop::EventLoop() : fImpl(new Impl) {
  fImpl->epoll = ::epoll_create1(EPOLL_CLOEXEC);
  static const auto& log = platform::log::handle("com.lumaro.platform", "ipc");
  PLATFORM_ASSERT(log, fImpl->epoll >= 0);
  fImpl->threads = 1;
  std::thread([this] { run(); }).detach();
}

bool EventLoop::isLoopThread() const { return tLoopThread; }

uint64_t EventLoop::add(int fd, uint32_t events, std::weak_ptr<Source> source) {
  uint64_t id;
  std::lock_guard lock(fImpl->mutex);
  id = fImpl->nextId++;
  epoll_event event{};
  event.events = events | EPOLLONESHOT;
  event.data.u64 = id;
  if (::epoll_ctl(fImpl->epoll, EPOLL_CTL_ADD, fd, &event) != 0) return 0;
  fImpl->sources.emplace(id, Impl::Entry{std::move(source), fd, events});
  return id;
}

void EventLoop::modify(uint64_t id, int fd, uint32_t events) {
  if (id == 0) return;
  std::lock_guard lock(fImpl->mutex);
  auto it = fImpl->sources.find(id);
  if (it == fImpl->sources.end()) return;
  it->second.events = events;
  // A running handler's watch is armed when it returns, with these events.
  auto runningIt = fImpl->running.find(id);
  if (runningIt == fImpl->running.end()) {
    fImpl->arm(EPOLL_CTL_MOD, fd, id, events);
  } else if (runningIt->second.borrowerWake >= 0) {
    uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(runningIt->second.borrowerWake, &one, sizeof one);
  }
}

void EventLoop::remove(uint64_t id, int fd) {
  if (id == 0) return;
  std::unique_lock lock(fImpl->mutex);
  ::epoll_ctl(fImpl->epoll, EPOLL_CTL_DEL, fd, nullptr);
  fImpl->sources.erase(id);
  const auto self = std::this_thread::get_id();
  fImpl->idle.wait(lock, [&] {
    auto it = fImpl->running.find(id);
    return it == fImpl->running.end() || it->second.thread == self || it->second.borrowerWake >= 0;
  });
}

std::optional<uint32_t> EventLoop::borrow(uint64_t id, int wake) {
  std::lock_guard lock(fImpl->mutex);
  auto it = fImpl->sources.find(id);
  if (it == fImpl->sources.end() || fImpl->running.contains(id)) return std::nullopt;
  fImpl->running.emplace(id, Impl::Running{std::this_thread::get_id(), wake});
  fImpl->arm(EPOLL_CTL_MOD, it->second.fd, id, 0);
  return it->second.events;
}

void EventLoop::giveBack(uint64_t id) {
  {
    std::lock_guard lock(fImpl->mutex);
    fImpl->running.erase(id);
    auto it = fImpl->sources.find(id);
    if (it != fImpl->sources.end()) fImpl->arm(EPOLL_CTL_MOD, it->second.fd, id, it->second.events);
  }
  fImpl->idle.notify_all();
}

void EventLoop::post(const platform::dispatch::Queue& queue, platform::dispatch::Task task) {
  if (tPosted) {
    tPosted->emplace_back(queue, std::move(task));
    return;
  }
  queue.async(std::move(task));
}

void EventLoop::runPosted() {
  auto posted = std::move(*tPosted);
  tPosted->clear();
  // Only the first task's queue may run here: a task for any other queue
  // is queued to it at once, so it never waits behind a handler it has
  // nothing to do with. The tasks of the queue run here keep their order:
  // one that finds the queue taken is queued, and so is every one after it.
  const platform::dispatch::Queue here = posted.front().first;
  for (auto& [queue, task] : posted) {
    if (!(queue == here)) queue.async(std::move(task));
  }
  bool claimed = false;
  bool spare = false;
  {
    std::lock_guard lock(fImpl->mutex);
    if (fImpl->threads < kThreads) {
      ++fImpl->threads;
      spare = true;
    }
    if (fImpl->inPlace + 1 < fImpl->threads) {
      ++fImpl->inPlace;
      claimed = true;
    }
  }
  if (spare) std::thread([this] { run(); }).detach();
  // Not inside a handler any more: what these tasks post is queued.
  auto* saved = std::exchange(tPosted, nullptr);
  bool inPlace = claimed;
  for (auto& [queue, task] : posted) {
    if (!(queue == here)) continue;
    if (inPlace) inPlace = here.runIfIdle(task);
    if (!inPlace) here.async(std::move(task));
  }
  tPosted = saved;
  if (claimed) {
    std::lock_guard lock(fImpl->mutex);
    --fImpl->inPlace;
  }
}

void EventLoop::run() {
  pthread_setname_np(pthread_self(), "zyphlink.io");
  tLoopThread = true;
  std::vector<std::pair<platform::dispatch::Queue, platform::dispatch::Task>> posted;
  const auto self = std::this_thread::get_id();
  // One event at a time: what a handler's task runs in place must not hold
  // up events this thread would have taken besides it.
  epoll_event events[1];
  for (;;) {
    int n = ::epoll_wait(fImpl->epoll, events, 1, -1);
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
        // Borrowed: the borrower handles it and arms the watch again.
        if (fImpl->running.contains(id)) continue;
        source = it->second.source.lock();
        if (!source) continue;
        fImpl->running.emplace(id, Impl::Running{self});
      }
      tPosted = &posted;
      source->handleEvents(events[i].events);
      {
        std::lock_guard lock(fImpl->mutex);
        fImpl->running.erase(id);
        auto it = fImpl->sources.find(id);
        if (it != fImpl->sources.end())
          fImpl->arm(EPOLL_CTL_MOD, it->second.fd, id, it->second.events);
      }
      fImpl->idle.notify_all();
      if (auto hook = testHooks().afterRearm.load()) hook();
      // The last reference may go here, on the loop thread; the source's
      // destructor then removes itself (no wait on this thread).
      source.reset();
      if (!posted.empty()) runPosted();
      tPosted = nullptr;
    }
  }
}

}  // namespace platform::ipc::detail
