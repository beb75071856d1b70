#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Task queues.
//
// A Queue runs tasks (function objects) one after another (serial queues and
// the main queue) or several at a time (the global concurrent queues). Queue
// is a cheap handle: copies refer to the same queue, and the queue lives as
// long as a handle, a pending task, a timer or a group notification refers
// to it. Dropping the last handle never waits for tasks; tasks already
// queued still run, in order.
//
// Every member of Queue is safe to call from any thread.
namespace platform::dispatch {

using Task = std::function<void()>;

// Waits without a limit (timeouts of Group::wait and Semaphore::wait).
inline constexpr uint64_t kForever = UINT64_MAX;

// Quality-of-service classes, from the least to the most urgent. A queue's
// class and relative priority decide the niceness of the thread that runs
// it: kDefault with relative priority 0 is nice 0, each class above is 5
// lower, each below 5 higher, and a relative priority of -1 to -15 adds 1 to
// 4 (a lower priority within the class). A new thread starts with the
// niceness of the thread that made it (the caller of serial(), or the first
// caller of async() on a global queue); lowering the niceness below that
// needs the privilege to renice, and without it the thread keeps what it
// has, which is not an error.
enum class Qos : uint8_t { kBackground, kUtility, kDefault, kUserInitiated, kUserInteractive };

const char* qosName(Qos qos);

// The niceness a class and relative priority map to (see Qos).
int niceFor(Qos qos, int relativePriority);

struct QueueAttributes {
  Qos qos = Qos::kDefault;
  int relativePriority = 0;  // -15 (lowest) to 0

  // Attributes with the class and relative priority, or none when the
  // relative priority lies outside -15 to 0.
  static std::optional<QueueAttributes> make(Qos qos, int relativePriority);
};

class Queue {
 public:
  struct Core;  // implementation (QueueCore.h, internal)

  // A new serial queue with its own thread, named after the label (the
  // thread name is cut to the 15 characters the system allows). With no
  // attributes, the queue has the default class and relative priority 0.
  static Queue serial(std::string label, std::optional<QueueAttributes> attributes = {});

  // The process-wide concurrent queue of a class. Its tasks run on a pool of
  // threads and may run at the same time as each other.
  static Queue global(Qos qos = Qos::kDefault);

  // The queue of the main thread, serviced by RunLoop (RunLoop.h). Its tasks
  // run only while the main thread runs the run loop.
  static Queue main();

  const std::string& label() const;
  bool isSerial() const;

  // Queues the task and returns at once. Tasks of a serial queue run in the
  // order in which they were queued.
  void async(Task task) const;

  // Queues the task and waits until it has run. Called from another queue
  // or thread this cannot deadlock by itself; on a serial queue the task runs
  // after the tasks queued before it. On a global queue the task runs at once
  // on the calling thread. Calling sync onto the queue that runs the caller
  // is a programming error that ends the process with an assertion failure
  // (also from the main thread onto the main queue, and through a sync onto
  // a global queue in between); a chain of syncs through other serial
  // queues that comes back to the caller's queue deadlocks.
  void sync(Task task) const;

  // Queues the task once delayNs nanoseconds have passed on the continuous
  // clock (platform/clock). A VirtualClock moves this time in tests.
  void after(uint64_t delayNs, Task task) const;

  // True while the calling thread runs a task of this queue. For the main
  // queue, also true on the main thread outside any other queue's task.
  // Meant for assertions.
  bool isCurrent() const;

  // True while the calling thread runs a task of this serial queue at any
  // depth: its own thread's task, or one that runIfIdle runs here, also with
  // tasks of other queues run in place inside it. For the main queue, true
  // on the main thread. Either way, work queued to this queue cannot start
  // until the caller returns: code that would wait for such work (a reply,
  // a final event) asks this, not isCurrent(), which names only the
  // innermost queue.
  bool holdsCallingThread() const;

  // Runs the task right here, on the calling thread, as a task of this
  // serial queue when nothing is queued on it or running; returns false
  // without running it otherwise (always for global and main queues). The
  // order of the queue's tasks is kept: a task that ran here ran after all
  // those queued before the call.
  bool runIfIdle(const Task& task) const;

  // True while the calling thread runs a task of a serial queue that has
  // more tasks waiting behind it: a producer in the middle of a burst.
  static bool currentHasWaitingTasks();

  friend bool operator==(const Queue& a, const Queue& b) { return a.fCore == b.fCore; }

  explicit Queue(std::shared_ptr<Core> core) : fCore(std::move(core)) {}
  const std::shared_ptr<Core>& core() const { return fCore; }

 private:
  std::shared_ptr<Core> fCore;
};

}  // namespace platform::dispatch
