#pragma once

// Internal to platform_dispatch: the queue implementations behind Queue.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/dispatch/Queue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/log/Log.h"

namespace platform::dispatch {

const log::Handle& dispatchLog();

// True on the process's main thread.
bool isMainThread();

struct Queue::Core : std::enable_shared_from_this<Queue::Core> {
  Core(std::string label, bool serial) : label(std::move(label)), serial(serial) {}
  virtual ~Core() = default;
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // Queues the task; it keeps the queue alive until it has run.
  virtual void enqueue(Task task) = 0;
  // Runs the task on this queue and waits for it (see Queue::sync).
  virtual void sync(Task task);
  virtual bool isCurrent() const;
  // True when only the calling thread could run this queue's tasks, so
  // that a sync from it could never finish.
  virtual bool ownsCallingThread() const { return false; }
  // Runs the task right here, as a task of this queue, when the queue is
  // idle (nothing queued, nothing running); false, without running it,
  // otherwise (always for the global and main queues). The IPC layer's I/O
  // threads use it to run a handler without a switch to the queue's thread.
  virtual bool runIfIdle(const Task&) { return false; }
  // Tasks are queued behind the one running now.
  virtual bool hasWaitingTasks() const { return false; }

  const std::string label;
  const bool serial;
};

// Runs a task as a task of the queue (isCurrent) on the calling thread.
void runAsCurrent(const Queue::Core* core, const Task& task);

// The main queue: tasks wait until the main thread runs the run loop.
class MainCore final : public Queue::Core {
 public:
  MainCore() : Core("com.lumaro.dispatch.main", true) {}

  static MainCore& instance();

  void enqueue(Task task) override;
  bool isCurrent() const override;
  bool ownsCallingThread() const override { return isMainThread(); }

  // Runs tasks until the deadline (steady-clock ns; none: no limit) or a
  // stop. Main thread only.
  runloop::Result run(const uint64_t* deadlineNs);
  void stop();
  // Runs every queued task, also those queued meanwhile, and returns their
  // number. Main thread only.
  size_t drain();

 private:
  std::mutex fMutex;
  std::condition_variable fCondition;
  std::deque<Task> fTasks;
  bool fStopRequested = false;
};

}  // namespace platform::dispatch
