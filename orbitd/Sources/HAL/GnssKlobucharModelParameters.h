#pragma once

#include <cstdint>

namespace gnss {

// The broadcast Klobuchar ionosphere coefficients and the full GPS time of
// their decoding.
struct KlobucharModelParameters {
  uint64_t decodeTimeFullGpsNanoseconds = 0;
  float alpha0 = 0;
  float alpha1 = 0;
  float alpha2 = 0;
  float alpha3 = 0;
  float beta0 = 0;
  float beta1 = 0;
  float beta2 = 0;
  float beta3 = 0;
};

}  // namespace gnss
