#pragma once

#include "platform/dispatch/Queue.h"

// The queues of the tool: the main queue, whose tasks run on the main thread
// once it parks, and the global queue of default quality of service. The
// tool starts at most one asynchronous operation at a time and its last
// completion ends the process, so nothing here needs shutting down.
namespace hitchtrace::queues {

using Queue = platform::dispatch::Queue;

inline Queue main() { return Queue::main(); }
inline Queue global() { return Queue::global(platform::dispatch::Qos::kDefault); }

// Runs the main queue's tasks on the calling (main) thread for ever; a task
// ends the process with finish().
[[noreturn]] void parkMainThread();

// Flushes standard output and error and ends the process with the status.
// Safe from any thread.
[[noreturn]] void finish(int status);

}  // namespace hitchtrace::queues
