#pragma once

// Internal to platform_dispatch: the one thread that watches every timer's
// time, and the hooks VirtualClock uses to drive it.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/dispatch/Timer.h"

namespace platform::dispatch {

using Timeline = std::multimap<uint64_t, std::shared_ptr<Timer::State>>;

// Every field but queue and handler is guarded by the service's mutex.
struct Timer::State {
  State(Queue queue, Task handler) : queue(std::move(queue)), handler(std::move(handler)) {}

  const Queue queue;
  const Task handler;

  uint64_t startNs = 0;
  uint64_t intervalNs = 0;
  uint64_t leewayNs = 0;
  bool scheduled = false;
  bool resumed = false;
  bool cancelled = false;
  bool inFlight = false;  // a fire is queued on the target queue or running
  bool missed = false;    // a fire fell due while in flight
  Timeline* timeline = nullptr;
  Timeline::iterator entry;  // valid while timeline is set
};

// All members are safe to call from any thread.
class TimerService {
 public:
  static TimerService& instance();

  void setTimer(const std::shared_ptr<Timer::State>& state, uint64_t startNs, uint64_t intervalNs,
                uint64_t leewayNs);
  void resume(const std::shared_ptr<Timer::State>& state);
  void cancel(Timer::State& state);
  bool isCancelled(const Timer::State& state);

  // Virtual time (VirtualClock). While on, only fireVirtual() fires the
  // timers set meanwhile, and timers set before wait. Turning it off drops
  // the timers set meanwhile.
  void setVirtual(bool on);
  std::optional<uint64_t> nextVirtualDeadline();
  // Queues every virtual timer due at nowNs; returns how many were queued.
  size_t fireVirtual(uint64_t nowNs);
  // Waits until no fire is queued or running (see VirtualClock).
  void waitIdle();
  // Handler runs so far.
  size_t runs();

 private:
  TimerService() = default;

  void arm(const std::shared_ptr<Timer::State>& state, std::vector<std::shared_ptr<Timer::State>>& drop);
  void disarm(Timer::State& state, std::vector<std::shared_ptr<Timer::State>>& drop);
  std::vector<std::shared_ptr<Timer::State>> collectDue(Timeline& timeline, uint64_t nowNs);
  void dispatch(std::vector<std::shared_ptr<Timer::State>> due);
  void fire(const std::shared_ptr<Timer::State>& state);
  void loop();

  std::mutex fMutex;
  std::condition_variable fWake;  // the service thread: a timeline changed
  std::condition_variable fIdle;  // waitIdle: a fire finished
  Timeline fReal;
  Timeline fVirtual;
  bool fVirtualOn = false;
  bool fThreadStarted = false;
  size_t fOutstanding = 0;
  size_t fRuns = 0;
};

}  // namespace platform::dispatch
