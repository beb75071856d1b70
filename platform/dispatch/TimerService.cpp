#include "platform/dispatch/TimerService.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>

#include "platform/clock/Clock.h"
#include "platform/dispatch/QueueCore.h"

namespace platform::dispatch {
namespace {

using StateList = std::vector<std::shared_ptr<Timer::State>>;

uint64_t saturatingAdd(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

// The service thread waits on the steady clock, which stops while the
// device sleeps, whereas timers count on the continuous clock. Waking at
// least this often bounds how late a timer fires after a sleep.
constexpr uint64_t kLongestWaitNs = 1'000'000'000;

}  // namespace

uint64_t fromNow(uint64_t delayNs) { return saturatingAdd(clock::continuousNs(), delayNs); }

TimerService& TimerService::instance() {
  static TimerService* service = new TimerService();  // lives for the whole process
  return *service;
}

void TimerService::arm(const std::shared_ptr<Timer::State>& state, StateList& drop) {
  disarm(*state, drop);
  Timeline& timeline = fVirtualOn ? fVirtual : fReal;
  state->entry = timeline.emplace(state->startNs, state);
  state->timeline = &timeline;
  if (&timeline == &fReal && !fThreadStarted) {
    fThreadStarted = true;
    std::thread([this] { loop(); }).detach();
  }
}

// References leave through drop, to be released outside the lock: the last
// one runs the handler's destructor, which may use timers itself.
void TimerService::disarm(Timer::State& state, StateList& drop) {
  if (state.timeline == nullptr) return;
  drop.push_back(std::move(state.entry->second));
  state.timeline->erase(state.entry);
  state.timeline = nullptr;
}

void TimerService::setTimer(const std::shared_ptr<Timer::State>& state, uint64_t startNs,
                            uint64_t intervalNs, uint64_t leewayNs) {
  StateList drop;
  {
    std::lock_guard lock(fMutex);
    if (state->cancelled) return;
    state->startNs = startNs;
    state->intervalNs = intervalNs;
    state->leewayNs = leewayNs;
    state->scheduled = true;
    state->missed = false;
    if (state->resumed) arm(state, drop);
  }
  fWake.notify_one();
}

void TimerService::resume(const std::shared_ptr<Timer::State>& state) {
  StateList drop;
  {
    std::lock_guard lock(fMutex);
    if (state->cancelled || state->resumed) return;
    state->resumed = true;
    if (state->scheduled) arm(state, drop);
  }
  fWake.notify_one();
}

void TimerService::cancel(Timer::State& state) {
  StateList drop;
  {
    std::lock_guard lock(fMutex);
    state.cancelled = true;
    state.missed = false;
    disarm(state, drop);
  }
}

bool TimerService::isCancelled(const Timer::State& state) {
  std::lock_guard lock(fMutex);
  return state.cancelled;
}

// Takes every entry due at nowNs off the timeline, puts repeating timers
// back at the next point of their phase after nowNs, and returns the timers
// whose fire must be queued. Called with the lock held.
StateList TimerService::collectDue(Timeline& timeline, uint64_t nowNs) {
  StateList due;
  while (!timeline.empty() && timeline.begin()->first <= nowNs) {
    auto node = timeline.extract(timeline.begin());
    std::shared_ptr<Timer::State> state = std::move(node.mapped());
    uint64_t deadline = node.key();
    state->timeline = nullptr;
    if (state->intervalNs > 0) {
      uint64_t periods = (nowNs - deadline) / state->intervalNs + 1;
      unsigned __int128 next = static_cast<unsigned __int128>(state->intervalNs) * periods + deadline;
      uint64_t nextNs = next > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(next);
      state->entry = timeline.emplace(nextNs, state);
      state->timeline = &timeline;
    }
    if (state->inFlight) {
      state->missed = true;
    } else {
      state->inFlight = true;
      ++fOutstanding;
      due.push_back(std::move(state));
    }
  }
  return due;
}

void TimerService::dispatch(StateList due) {
  for (auto& state : due) {
    state->queue.core()->enqueue([this, state] { fire(state); });
  }
}

// Runs on the target queue.
void TimerService::fire(const std::shared_ptr<Timer::State>& state) {
  bool run;
  {
    std::lock_guard lock(fMutex);
    run = !state->cancelled;
    if (run) ++fRuns;
  }
  if (run) state->handler();
  bool again = false;
  {
    std::lock_guard lock(fMutex);
    state->inFlight = false;
    if (state->missed && !state->cancelled) {
      state->missed = false;
      state->inFlight = true;
      again = true;
    } else {
      --fOutstanding;
      fIdle.notify_all();
    }
  }
  if (again) dispatch({state});
}

void TimerService::loop() {
  pthread_setname_np(pthread_self(), "dispatch.timers");
  std::unique_lock lock(fMutex);
  for (;;) {
    if (fVirtualOn || fReal.empty()) {
      fWake.wait(lock);
      continue;
    }
    uint64_t now = clock::continuousNs();
    StateList due = collectDue(fReal, now);
    if (!due.empty()) {
      lock.unlock();
      dispatch(std::move(due));
      lock.lock();
      continue;
    }
    uint64_t wait = std::min(fReal.begin()->first - now, kLongestWaitNs);
    fWake.wait_for(lock, std::chrono::nanoseconds(wait));
  }
}

void TimerService::setVirtual(bool on) {
  StateList drop;
  {
    std::lock_guard lock(fMutex);
    PLATFORM_ASSERT(dispatchLog(), on != fVirtualOn);
    fVirtualOn = on;
    if (!on) {
      for (auto& [deadline, state] : fVirtual) {
        state->timeline = nullptr;
        drop.push_back(std::move(state));
      }
      fVirtual.clear();
    }
  }
  fWake.notify_one();
}

std::optional<uint64_t> TimerService::nextVirtualDeadline() {
  std::lock_guard lock(fMutex);
  if (fVirtual.empty()) return std::nullopt;
  return fVirtual.begin()->first;
}

size_t TimerService::fireVirtual(uint64_t nowNs) {
  StateList due;
  {
    std::lock_guard lock(fMutex);
    due = collectDue(fVirtual, nowNs);
  }
  size_t count = due.size();
  dispatch(std::move(due));
  return count;
}

void TimerService::waitIdle() {
  // On the main thread, fires that target the main queue run here.
  const bool onMain = isMainThread();
  for (;;) {
    if (onMain) MainCore::instance().drain();
    std::unique_lock lock(fMutex);
    if (fOutstanding == 0) return;
    if (onMain) {
      // Woken by a fire on another queue; the timeout only looks again for
      // main-queue work that such a fire may have queued.
      fIdle.wait_for(lock, std::chrono::milliseconds(20));
    } else {
      fIdle.wait(lock, [&] { return fOutstanding == 0; });
    }
  }
}

size_t TimerService::runs() {
  std::lock_guard lock(fMutex);
  return fRuns;
}

Timer::Timer(Queue target, Task handler)
    : fState(std::make_shared<State>(std::move(target), std::move(handler))) {}

Timer::~Timer() {
  if (fState) TimerService::instance().cancel(*fState);
}

Timer::Timer(Timer&& other) noexcept = default;

Timer& Timer::operator=(Timer&& other) noexcept {
  if (this != &other) {
    if (fState) TimerService::instance().cancel(*fState);
    fState = std::move(other.fState);
  }
  return *this;
}

void Timer::setTimer(uint64_t startNs, uint64_t intervalNs, uint64_t leewayNs) {
  if (fState) TimerService::instance().setTimer(fState, startNs, intervalNs, leewayNs);
}

void Timer::resume() {
  if (fState) TimerService::instance().resume(fState);
}

void Timer::cancel() {
  if (fState) TimerService::instance().cancel(*fState);
}

bool Timer::isCancelled() const { return !fState || TimerService::instance().isCancelled(*fState); }

void Queue::after(uint64_t delayNs, Task task) const {
  auto state = std::make_shared<Timer::State>(*this, std::move(task));
  TimerService& service = TimerService::instance();
  service.setTimer(state, fromNow(delayNs), 0, 0);
  service.resume(state);
}

}  // namespace platform::dispatch
