/*
 * Routes each clock read through one atomic pointer to the current source, which starts at a
 * system source living as long as the process. Every free read function loads that pointer afresh,
 * so a swap takes effect on the next call. The manual source keeps its three times under one mutex
 * and shares the tick conversion with the system source.
 */
#include "platform/clock/Clock.h"

#include <time.h>

namespace platform::clock {
namespace {

SystemSource gSystem;
std::atomic<Source*> gSource{&gSystem};

uint64_t readNs(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000ULL + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace

uint64_t SystemSource::continuousNs() { return readNs(CLOCK_BOOTTIME); }
uint64_t SystemSource::absoluteNs() { return readNs(CLOCK_MONOTONIC); }
uint64_t SystemSource::absoluteTicks() { return nsToTicks(absoluteNs(), timebase()); }
double SystemSource::calendarSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec - kUnixToReferenceSeconds) + ts.tv_nsec * 1e-9;
}

uint64_t continuousNs() { return gSource.load(std::memory_order_acquire)->continuousNs(); }
uint64_t absoluteNs() { return gSource.load(std::memory_order_acquire)->absoluteNs(); }
uint64_t absoluteTicks() { return gSource.load(std::memory_order_acquire)->absoluteTicks(); }
Timebase timebase() { return gSource.load(std::memory_order_acquire)->timebase(); }
double calendarSeconds() { return gSource.load(std::memory_order_acquire)->calendarSeconds(); }

// The 128-bit product keeps large tick counts from wrapping before the division, which rounds
// down: with 125/3, 3 ticks give 125 ns and 1 tick gives 41. A zero divisor gives 0.
uint64_t ticksToNs(uint64_t ticks, Timebase base) {
  if (base.denom == 0) return 0;
  return static_cast<uint64_t>(static_cast<unsigned __int128>(ticks) * base.numer / base.denom);
}

uint64_t nsToTicks(uint64_t ns, Timebase base) {
  if (base.numer == 0) return 0;
  return static_cast<uint64_t>(static_cast<unsigned __int128>(ns) * base.denom / base.numer);
}

ContinuousAbsolute sampleContinuousAbsolute() {
  // The pointer is loaded once so that both readings come from the same source even if another
  // thread swaps it in between.
  Source* source = gSource.load(std::memory_order_acquire);
  const uint64_t absolute = source->absoluteNs();
  const uint64_t continuous = source->continuousNs();
  return {continuous, absolute};
}

Source* setSource(Source* source) {
  return gSource.exchange(source ? source : &gSystem, std::memory_order_acq_rel);
}

ManualClock::ManualClock(uint64_t continuous, uint64_t absolute, double calendar, Timebase base)
    : fContinuousNs(continuous), fAbsoluteNs(absolute), fCalendarSeconds(calendar), fBase(base) {}

uint64_t ManualClock::continuousNs() {
  std::lock_guard lock(fMutex);
  return fContinuousNs;
}

uint64_t ManualClock::absoluteNs() {
  std::lock_guard lock(fMutex);
  return fAbsoluteNs;
}

// Takes no lock itself: absoluteNs() locks the non-recursive mutex, so holding it here would
// deadlock, and fBase is const.
uint64_t ManualClock::absoluteTicks() { return nsToTicks(absoluteNs(), fBase); }

double ManualClock::calendarSeconds() {
  std::lock_guard lock(fMutex);
  return fCalendarSeconds;
}

void ManualClock::advance(uint64_t ns) {
  std::lock_guard lock(fMutex);
  fContinuousNs += ns;
  fAbsoluteNs += ns;
  fCalendarSeconds += ns * 1e-9;
}

void ManualClock::sleep(uint64_t ns) {
  std::lock_guard lock(fMutex);
  fContinuousNs += ns;
  fCalendarSeconds += ns * 1e-9;
}

void ManualClock::setCalendarSeconds(double seconds) {
  std::lock_guard lock(fMutex);
  fCalendarSeconds = seconds;
}

}  // namespace platform::clock
