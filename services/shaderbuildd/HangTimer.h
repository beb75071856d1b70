#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/dispatch/Timer.h"

// The process-wide one-shot hang timer of compiles, on the default-priority
// concurrent queue. The service's queue installs the handler, arms the timer
// before a compile and disarms it after; the handler runs on the timer's
// queue while the compile may still be running. Any thread.
class HangTimer {
 public:
  enum TimeoutType : int { kDefault = 0, kAPISpecified = 1, kEnvironmentVariable = 2 };
  static const char* timeoutTypeName(int type);

  HangTimer();
  HangTimer(const HangTimer&) = delete;
  HangTimer& operator=(const HangTimer&) = delete;

  void setHandler(std::function<void()> handler);
  // Fires once after `seconds`; the first arming activates the timer.
  void arm(uint64_t seconds);
  // Sets the fire time to never.
  void disarm();
  void cancel();

 private:
  void fire();

  std::mutex fMutex;
  std::function<void()> fHandler;
  bool fActivated = false;
  platform::dispatch::Timer fTimer;
};
