#pragma once

#include <functional>

// The two queues of the tool: the main queue, whose tasks run on the main
// thread once it parks, and a global queue of default quality of service,
// whose tasks each run on a thread of their own. The tool starts at most one
// asynchronous operation at a time and its last completion ends the process,
// so nothing here needs shutting down.
namespace hitchtrace::queues {

using Task = std::function<void()>;

class Queue {
 public:
  virtual ~Queue() = default;
  // Queues the task and returns at once. Safe from any thread.
  virtual void async(Task task) = 0;
};

Queue& main();
Queue& global();

// Runs the main queue's tasks on the calling (main) thread for ever; a task
// ends the process with finish().
[[noreturn]] void parkMainThread();

// Flushes standard output and error and ends the process with the status.
// Safe from any thread.
[[noreturn]] void finish(int status);

}  // namespace hitchtrace::queues
