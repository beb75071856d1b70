#pragma once

#include <cstdint>
#include <memory>

// The I/O thread of the IPC layer (internal; not for daemon code).
//
// One process-wide thread waits on every socket of the layer with epoll and
// calls the source's handlers on that thread. Sources are held weakly: a
// source that has gone is skipped and its descriptor closed by remove().
namespace platform::ipc::detail {

class Source {
 public:
  virtual ~Source() = default;
  // Called on the I/O thread. `events` are epoll event bits.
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
  // Stops watching; no handler of the source starts on the I/O thread after
  // this returns, unless it is called from that thread's own handler (then
  // the running handler finishes). Any thread.
  void remove(uint64_t id, int fd);

  bool isLoopThread() const;

 private:
  EventLoop();
  void run();
  struct Impl;
  Impl* fImpl;
};

}  // namespace platform::ipc::detail
