#pragma once

#include <cstdint>

namespace gnss {

// What the engine decoded from an injected extended-ephemeris file.
struct DecodedExtendedEphemeris {
  uint8_t type = 0;
  uint64_t dataStartGpsSeconds = 0;  // seconds since the GPS epoch
  bool isDataIntegrityValid = false;
  uint64_t dataEndGpsSeconds = 0;
};

}  // namespace gnss
