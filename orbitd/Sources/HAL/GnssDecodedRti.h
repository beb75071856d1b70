#pragma once

#include <cstdint>

namespace gnss {

// What the engine decoded from an injected real-time-integrity file.
struct DecodedRti {
  uint64_t fileGenerationGpsSeconds = 0;  // seconds since the GPS epoch
  bool isDataIntegrityValid = false;
};

}  // namespace gnss
