#pragma once

#include <cstdint>

namespace GnssHal {

// A strobe as the daemon's pulse-mark notifier gets it: absolute-clock ticks
// (not nanoseconds) at its start and end.
struct TimeTransferPulseMark {
  uint64_t beforeAbsTicks = 0;
  uint64_t afterAbsTicks = 0;
};

}  // namespace GnssHal
