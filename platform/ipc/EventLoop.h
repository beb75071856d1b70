#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/dispatch/Queue.h"

// The I/O threads of the IPC layer (internal; not for daemon code).
//
// Process-wide threads wait on every socket of the layer with epoll and call
// the source's handlers there. A source's handler never runs on two threads
// at once, and its watch is armed again only once the handler has returned.
// Sources are held weakly: a source that has gone is skipped and its
// descriptor closed by remove().
namespace platform::ipc::detail {

// Test-only: calls that the layer's tests set to widen the windows of the
// races they check (null, and never called, otherwise).
struct TestHooks {
  // On an I/O thread, after a source's handler has returned and its watch is
  // armed again, before the tasks it queued are run or queued.
  std::atomic<void (*)()> afterRearm{nullptr};
  // In cancelAndWait off the target queue, with the connection's lock held,
  // just before it waits for the running handler and the final event.
  std::atomic<void (*)()> beforeEndWait{nullptr};
};
TestHooks& testHooks();

class Source {
 public:
  virtual ~Source() = default;
  // Called on an I/O thread. `events` are epoll event bits.
  virtual void handleEvents(uint32_t events) = 0;
};

class EventLoop {
 public:
  // The process-wide loop, started on first use and kept for the life of
  // the process.
  static EventLoop& shared();

  // Watches fd for `events` (EPOLLIN, EPOLLOUT ...) and returns the id to
  // change or remove the watch with. The loop does not own fd.
  uint64_t add(int fd, uint32_t events, std::weak_ptr<Source> source);
  // Changes the events watched. Any thread.
  void modify(uint64_t id, int fd, uint32_t events);
  // Stops watching; no handler of the source starts after this returns, and
  // one running on another thread has finished (one borrowed by a waiting
  // thread is not waited for). Any thread.
  void remove(uint64_t id, int fd);

  // Queues a task of a handler: on an I/O thread inside a handler, the
  // task runs once the handler has returned, right on that thread when the
  // queue is idle and another I/O thread stays free to watch the sockets
  // (saving the switch to the queue's thread), else through queue.async.
  // Only the queue of a handler's first task runs there; tasks for other
  // queues go to them through queue.async as soon as the handler returns.
  // Elsewhere it is queue.async. Tasks of one handler for one queue keep
  // their order.
  void post(const platform::dispatch::Queue& queue, platform::dispatch::Task task);

  // Lets a thread that waits for a reply handle the source's events itself
  // (no I/O thread in between): when no handler of it runs, the watch is
  // turned off and the events it had are returned; the caller polls the
  // descriptor for them, calls handleEvents and then giveBack(). Until
  // then a change of its events writes to the eventfd `wake`.
  std::optional<uint32_t> borrow(uint64_t id, int wake);
  void giveBack(uint64_t id);

  bool isLoopThread() const;

 private:
  EventLoop();
  void run();
  void runPosted();
  struct Impl;
  Impl* fImpl;
};

}  // namespace platform::ipc::detail
