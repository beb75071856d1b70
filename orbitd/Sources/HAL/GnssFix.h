#pragma once

#include <cstdint>

namespace gnss {

// One position fix as the engine reports it; handed over by unique ownership
// in the PVTM callback. Members in the engine's declared order.
struct Fix {
  uint64_t gpsNanoseconds = 0;               // GPS time since the GPS epoch
  float gpsTimeUncertaintyNanoseconds = -1;  // -1: unknown
  bool leapSecondsValid = false;
  int32_t leapSecondsFromGpsStart = 0;
  uint64_t receiverClockNanoseconds = 0;
  double latitude = 0;
  double longitude = 0;
  double altitudeWgs84 = 0;  // above the WGS 84 ellipsoid
  double undulation = 0;
  double verticalUncertainty = 0;
  double semiMajorHorizontalUncertainty = 0;
  double semiMinorHorizontalUncertainty = 0;
  double semiMajorAzimuth = 0;
  uint32_t source = 0;
  int32_t reliability = 0;   // 10, 25, 50 or 75; anything else is "not set"
  uint64_t assistanceUsed = 0;
  int32_t gnssContent = 0;   // 0 to 4
  double horizontalSpeed = 0;
  double horizontalSpeedUncertainty = 0;
  double verticalVelocity = 0;
  double verticalVelocityUncertainty = 0;
  double course = -1;        // -1: unknown, else [0, 360)
  double courseUncertainty = 0;
  uint64_t spoofingFlags = 0;
  int32_t estimationTechnology = 0;  // 0 to 3
};

}  // namespace gnss
