#pragma once

#include <cstdint>

namespace gnss {

// The receiver's radio-frequency time bias of one band.
struct ReceiverBandCorrections {
  uint8_t band = 0;
  double rfTimeBiasNanoseconds = 0;
  float rfTimeBiasUncertaintyNanoseconds = 0;
};

}  // namespace gnss
