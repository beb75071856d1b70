#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "orbitd/Sources/HAL/GnssHalExtensions.h"

namespace GnssHal {

// Extensions of the Quillo receiver family. Operation order is part of the
// contract with the engine libraries.
class ExtensionsQuillo : public Extensions {
 public:
  // Kinds of LTL calibration data: 0 initial, 1 LTL refitted, 2 learnt array;
  // a request says "invalid" with -1, an answer with 255.
  static constexpr int32_t kLtlInfoTypeInvalid = 255;

  struct LtlInfoRequest {
    int32_t info_type = -1;
  };

  // LTL calibration data, the client's answer to an LtlInfoRequest.
  struct LtlInfo {
    static constexpr size_t kSCurveSize = 135;
    static constexpr size_t kCorrectionFactorCount = 8;

    bool success = false;
    int32_t error_code = 0;
    int32_t info_type = kLtlInfoTypeInvalid;
    int32_t c5 = 0;
    int32_t c4 = 0;
    int32_t c3 = 0;
    int32_t c2 = 0;
    int32_t c1 = 0;
    int32_t c0 = 0;
    bool coeff_calibrated = false;
    int16_t ref_temp = 0;
    uint32_t ltl_cleanup_factor = 0;
    uint32_t hw_id = 0;
    uint32_t clock_id = 0;
    uint32_t ltl_update_count = 0;
    uint32_t ltl_cleanup_count = 0;
    std::array<int32_t, kSCurveSize> s_curve_val{};
    std::array<uint16_t, kSCurveSize> s_curve_history{};
    std::array<int16_t, kCorrectionFactorCount> correction_factor{};
    uint8_t prod_version = 0;
    uint8_t post_cal_version = 0;
    int16_t adc_gain = 0;
    uint16_t adc_offset = 0;
  };

  virtual void requestLtlInfo(LtlInfoRequest const& request,
                              std::function<void(LtlInfo const&)> answer) = 0;
  virtual int intValue() const = 0;
  virtual std::array<double, 4> delayPairs() const = 0;
  virtual double groupDelayL1InCAChips() const = 0;
  virtual bool enableInertialFusion() const = 0;
  virtual int platform() const = 0;
  virtual void requestBasebandReset(int code, std::string reason) = 0;
};

}  // namespace GnssHal
