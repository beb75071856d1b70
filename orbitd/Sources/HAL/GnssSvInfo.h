#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace gnss {

// The satellite's ECEF position (WGS 84) at a time.
struct SvPositionAtTime {
  double applicableTimeNanoseconds = 0;
  double x = 0;
  double y = 0;
  double z = 0;
};

// A polynomial fit of the orbit: validity interval and four coefficients per axis.
struct PolynomialOrbit {
  double fitValidityStartNanoseconds = 0;
  double fitValidityEndNanoseconds = 0;
  std::array<double, 4> xCoefficients{};
  std::array<double, 4> yCoefficients{};
  std::array<double, 4> zCoefficients{};
};

// Delays of one band, in nanoseconds.
struct SvBandCorrections {
  uint8_t band = 0;
  double troposphericNanoseconds = 0;
  double ionosphericNanoseconds = 0;
  double txGroupDelayNanoseconds = 0;
};

// Information on one satellite; handed over as a vector with the fix.
// Health values: 0 unknown, 1 healthy, 2 unhealthy.
struct SvInfo {
  int32_t satelliteSystem = 0;   // as gnss::Measurement
  uint8_t svNumber = 0;
  uint8_t glonassSlotSource = 0;
  int8_t glonassFrequencyNumber = 0;
  double referenceTimeNanoseconds = 0;
  uint8_t positionSource = 0;    // 1 to 4
  std::vector<SvPositionAtTime> anchorPositions;
  std::unique_ptr<PolynomialOrbit> polynomialOrbit;
  double clockBiasCorrectionNanoseconds = 0;
  double clockFrequencyCorrectionPpb = 0;
  double clockFrequencyChangeCorrectionPpbPerSec = 0;
  double clockFrequencyAccelCorrectionPpbPerSec2 = 0;
  float rangeAccuracyPositionM = 0;
  float rangeAccuracyClockNanoseconds = 0;
  uint8_t overTheAirFromSvHealthL1 = 0;
  uint8_t overTheAirFromSvHealthL5 = 0;
  uint8_t overTheAirFromOtherSvHealthL1 = 0;
  uint8_t overTheAirFromOtherSvHealthL5 = 0;
  uint8_t assistanceFileHealthL1 = 0;
  uint8_t assistanceFileHealthL5 = 0;
  uint8_t msBasedHealthL1 = 0;
  uint8_t msBasedHealthL5 = 0;
  uint8_t integrityHealthL1 = 0;
  uint8_t integrityHealthL5 = 0;
  std::vector<SvBandCorrections> bandCorrections;
};

}  // namespace gnss
