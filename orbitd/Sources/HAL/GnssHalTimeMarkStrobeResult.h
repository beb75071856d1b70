#pragma once

#include <cstdint>

namespace GnssHal {

// The engine's view of one time-mark strobe: continuous-clock nanoseconds at
// its start and end. All zero with `valid` false when no strobe was made.
struct TimeMarkStrobeResult {
  uint64_t beforeContNs = 0;
  uint64_t afterContNs = 0;
  bool valid = false;
};

}  // namespace GnssHal
