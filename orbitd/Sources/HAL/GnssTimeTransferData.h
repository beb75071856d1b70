#pragma once

#include <cstdint>

namespace gnss {

// The engine's result of a time-transfer pulse: the GNSS time of the pulse
// (laid out as the time members of gnss::Fix), its quality and the
// constellations used.
struct TimeTransferData {
  bool isGpsWeekValid = false;
  uint64_t gpsNanoseconds = 0;
  float gpsTimeUncertaintyNanoseconds = -1;
  bool leapSecondsValid = false;
  int32_t leapSecondsFromGpsStart = 0;
  uint64_t receiverClockNanoseconds = 0;
  int32_t quality = 0;  // 0 to 5
  uint32_t constellationsUsed = 0;  // bit mask
};

}  // namespace gnss
