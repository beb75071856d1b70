#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/dispatch/Queue.h"

namespace platform::dispatch {

// A counting semaphore. Safe to use from any thread. It may be destroyed
// as soon as the last wait returns, also while the signal that ended that
// wait is still returning (a completion signalled from another queue).
class Semaphore {
 public:
  explicit Semaphore(int64_t value = 0) : fValue(value) {}
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // Adds one and wakes one waiter if there is one.
  void signal();

  // Takes one, waiting at most timeoutNs of real time for it (kForever: no
  // limit). True when one was taken, false on timeout (nothing is taken).
  bool wait(uint64_t timeoutNs = kForever);

 private:
  std::mutex fMutex;
  std::condition_variable fCondition;
  int64_t fValue;
};

}  // namespace platform::dispatch
