#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

// Monotonic and calendar clocks of the system.
//
// - continuous time counts during sleep (CLOCK_BOOTTIME);
// - absolute time stops while the device sleeps (CLOCK_MONOTONIC), and is
//   also offered as ticks with a timebase, ticks * numer / denom = ns;
// - calendar time is seconds since 2001-01-01 00:00:00 UTC.
//
// Every read goes through the installed Source, so a test can swap in a
// ManualClock for the whole process. All functions are safe to call from any
// thread.
namespace platform::clock {

// Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC.
inline constexpr int64_t kUnixToReferenceSeconds = 978307200;

struct Timebase {
  uint32_t numer = 1;
  uint32_t denom = 1;
};

class Source {
 public:
  virtual ~Source() = default;
  virtual uint64_t continuousNs() = 0;
  virtual uint64_t absoluteNs() = 0;
  virtual uint64_t absoluteTicks() = 0;
  virtual Timebase timebase() = 0;
  virtual double calendarSeconds() = 0;
};

uint64_t continuousNs();
uint64_t absoluteNs();
uint64_t absoluteTicks();
Timebase timebase();
double calendarSeconds();

// Converts between absolute ticks and nanoseconds with the given timebase,
// without overflow for any 64-bit input whose result fits.
uint64_t ticksToNs(uint64_t ticks, Timebase base);
uint64_t nsToTicks(uint64_t ns, Timebase base);

// A continuous and an absolute reading taken back to back, the absolute one
// first, so the difference continuous - absolute (the time slept since boot,
// plus the few nanoseconds between the reads) is never negative, also on a
// machine that has never slept.
struct ContinuousAbsolute {
  uint64_t continuousNs = 0;
  uint64_t absoluteNs = 0;
};
ContinuousAbsolute sampleContinuousAbsolute();

// Installs a clock for the whole process and returns the one it replaces;
// nullptr restores the system clocks. The caller keeps ownership and must
// keep the source alive while it is installed.
Source* setSource(Source* source);

// The system clocks. Absolute ticks run at 24 MHz (timebase 125/3), like the
// receiver hardware's, so code that forgets the timebase is caught.
class SystemSource final : public Source {
 public:
  uint64_t continuousNs() override;
  uint64_t absoluteNs() override;
  uint64_t absoluteTicks() override;
  Timebase timebase() override { return {125, 3}; }
  double calendarSeconds() override;
};

// A clock that moves only when told. advance() moves every clock, sleep()
// moves continuous and calendar time but not absolute time, as a device
// asleep does. Safe to use from several threads.
class ManualClock final : public Source {
 public:
  ManualClock(uint64_t continuousNs = 1'000'000'000, uint64_t absoluteNs = 1'000'000'000,
              double calendarSeconds = 788'918'400.0,  // 2026-01-01
              Timebase base = {125, 3});

  uint64_t continuousNs() override;
  uint64_t absoluteNs() override;
  uint64_t absoluteTicks() override;
  Timebase timebase() override { return fBase; }
  double calendarSeconds() override;

  void advance(uint64_t ns);
  void sleep(uint64_t ns);
  void setCalendarSeconds(double seconds);

 private:
  std::mutex fMutex;
  uint64_t fContinuousNs;
  uint64_t fAbsoluteNs;
  double fCalendarSeconds;
  const Timebase fBase;
};

// Installs a ManualClock for the scope of a test and restores the previous
// source afterwards.
class ScopedManualClock {
 public:
  ScopedManualClock() : fPrevious(setSource(&fClock)) {}
  ~ScopedManualClock() { setSource(fPrevious); }
  ScopedManualClock(const ScopedManualClock&) = delete;
  ScopedManualClock& operator=(const ScopedManualClock&) = delete;
  ManualClock* operator->() { return &fClock; }
  ManualClock& clock() { return fClock; }

 private:
  ManualClock fClock;
  Source* fPrevious;
};

}  // namespace platform::clock
