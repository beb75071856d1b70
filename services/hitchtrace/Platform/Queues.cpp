/*
 * Keeps the main thread in its run loop until a task ends the process through finish, which
 * flushes output.
 */
#include "services/hitchtrace/Platform/Queues.h"

#include <cstdio>
#include <cstdlib>

#include "platform/dispatch/RunLoop.h"

namespace hitchtrace::queues {

void parkMainThread() {
  for (;;) platform::dispatch::runloop::runForever();
}

void finish(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}

}  // namespace hitchtrace::queues
