#pragma once

#include <cstdint>

namespace gnss {

// A receiver power measurement from the engine's power callback.
struct PwrMeasurement {
  double localTime = 0;
  double measIntervalSec = 0;
  double activeIntervalSec = 0;
  double avgPwrMw = 0;
  uint32_t status = 0;  // 0: normal
};

}  // namespace gnss
