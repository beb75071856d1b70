#pragma once

// Internal to platform_dispatch: bounded waits on a condition variable.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/dispatch/Queue.h"

namespace platform::dispatch {

// Waits until ready() holds or timeoutNs of real time have passed
// (kForever: no limit); returns ready().
template <typename Ready>
bool waitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock, uint64_t timeoutNs,
             Ready ready) {
  if (timeoutNs == kForever) {
    condition.wait(lock, ready);
    return true;
  }
  // Past about 292 years a steady-clock time point would overflow.
  constexpr uint64_t kLongest = uint64_t{1} << 62;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(std::min(timeoutNs, kLongest));
  return condition.wait_until(lock, deadline, ready);
}

}  // namespace platform::dispatch
