/*
 * Wraps a platform timer whose handler, fire time and activation are guarded by one mutex. The
 * timer calls fire(), which runs whatever handler is installed at that moment.
 */
#include "services/shaderbuildd/HangTimer.h"

#include <limits>

const char* HangTimer::timeoutTypeName(int type) {
  switch (type) {
    case kDefault: return "Default";
    case kAPISpecified: return "API Specified";
    case kEnvironmentVariable: return "Environment Variable";
    default: return "Unknown";
  }
}

HangTimer::HangTimer()
    : fTimer(platform::dispatch::Queue::global(platform::dispatch::Qos::kDefault), [this] { fire(); }) {}

void HangTimer::setHandler(std::function<void()> handler) {
  std::lock_guard lock(fMutex);
  fHandler = std::move(handler);
}

void HangTimer::arm(uint64_t seconds) {
  std::lock_guard lock(fMutex);
  const uint64_t max = std::numeric_limits<uint64_t>::max();
  // Saturates instead of wrapping: 5 gives 5000000000 ns, while anything above 18446744073 seconds
  // gives the maximum.
  uint64_t ns = seconds > max / 1000000000ull ? max : seconds * 1000000000ull;
  fTimer.setTimer(platform::dispatch::fromNow(ns), 0, 0);
  // The timer is resumed on the first arming only; later ones just move the fire time.
  if (!fActivated) {
    fActivated = true;
    fTimer.resume();
  }
}

void HangTimer::disarm() {
  std::lock_guard lock(fMutex);
  fTimer.setTimer(std::numeric_limits<uint64_t>::max(), 0, 0);
}

void HangTimer::cancel() {
  std::lock_guard lock(fMutex);
  fTimer.cancel();
}

void HangTimer::fire() {
  std::function<void()> handler;
  {
    // The handler is copied under the lock and called outside it, because it may call cancel(),
    // which takes this same non-recursive mutex.
    std::lock_guard lock(fMutex);
    handler = fHandler;
  }
  if (handler) handler();
}
