#pragma once

#include <cstdint>
#include <string_view>

#include "platform/clock/Clock.h"

// orbitd's clocks and time conversions. Every function may be called from
// any thread; after the first call the clock reads take no lock.
//
// Time bases: continuous nanoseconds (count during sleep) for every stamp
// that crosses the IPC boundary, absolute nanoseconds or ticks (stop during
// sleep), calendar seconds since 2001-01-01 00:00:00 UTC.
namespace orbitd::util {

// Nanoseconds of the continuous clock.
uint64_t getContinuousTimeNs();
// Nanoseconds of the absolute clock.
uint64_t getAbsoluteTimeNs();
// Absolute-clock ticks (as the GPIO and PCIe time marks give them) in
// nanoseconds, with the process's tick-to-ns ratio (set up once, on first
// use). Saturates at UINT64_MAX instead of wrapping.
uint64_t convertAbsTimeInTicksToNs(uint64_t ticks);

// Sets `out` to continuous minus absolute time (the time slept since boot)
// from one consistent pair of readings and returns true; returns false with
// an error line, leaving `out` as it was, when continuous < absolute.
bool getCurrentContinuousMinusAbsoluteNanoseconds(uint64_t& out);

// The GPS week of the build's compile date, 0 on failure. Cached once
// positive.
int32_t getGpsWeekFromBuildDate();

// The GPS week of a compile-date text such as "Oct  1 2021 22:18:05"
// (format "%b %d %Y %H:%M:%S", local time), shifted by three days as the
// engine expects; 0 when the text does not parse or lies before 1970.
int32_t gpsWeekFromDateText(std::string_view text);

// Seconds between the GPS epoch (1980-01-06) and 2001-01-01, and the
// current GPS-UTC offset (leap seconds since the GPS epoch).
inline constexpr double kGpsEpochTo2001Seconds = 662342400.0;
inline constexpr double kGpsMinusUtcSeconds = 18.0;

// GPS seconds from calendar seconds since 2001-01-01 UTC:
// calendar + 662342400 + 18.
inline double gpsSecondsFromCalendar(double calendarSeconds) {
  return calendarSeconds + kGpsEpochTo2001Seconds + kGpsMinusUtcSeconds;
}
// The current GPS time from the system calendar clock, in seconds; the
// fallback of the device manager's currentGpsTime when no assistance time
// has been injected.
inline double gpsSecondsFromCalendarClock() {
  return gpsSecondsFromCalendar(platform::clock::calendarSeconds());
}

// The reduced tick-to-nanosecond ratio and its precision reduction.
struct TickToNsInfo {
  uint64_t numerator = 1;
  uint64_t denominator = 1;
  int precisionReductionBits = 0;  // 8 when numerator x denominator > 380, else 0
};

// Reduces a timebase by its greatest common divisor and decides the
// precision reduction, logging as the process's set-up does. A zero ratio
// is an impossible state: assertion failure, the process ends.
TickToNsInfo makeTickToNsInfo(uint32_t numerator, uint32_t denominator);

// ((ticks >> s) * numerator / denominator) << s, computed in 128 bits and
// saturated at UINT64_MAX; a denominator of 0 gives 0.
uint64_t convertTicksToNs(const TickToNsInfo& info, uint64_t ticks);

}  // namespace orbitd::util
