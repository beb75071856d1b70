#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace gnss {

// Innovation, residual and final uncertainty of one measured quantity in the
// engine's solution.
struct SvMeasurementUsage {
  float innovation = 0;
  float residual = 0;
  float finalUncertainty = 0;
};

// Extended information of one measurement (optional, owned by the measurement).
struct MeasurementExtension {
  float jammerCn0DbHz = 0;
  float snrAtCorrelatorOutput = 0;
  double fullSvTimeNanoseconds = 0;
  double fullSvTimeUncertaintyNanoseconds = 0;
  int32_t fullSvTimeSource = 0;  // 0 to 4
  SvMeasurementUsage svTimeUsage;
  SvMeasurementUsage frequencyOffsetUsage;
  SvMeasurementUsage carrierPhaseUsage;
  int16_t channel = 0;
  uint16_t noncoherentIntervalCount = 0;
  uint8_t coherentIntegrationMs = 0;
  uint8_t svTimeDetectionMethod = 0;      // 0 to 4
  uint8_t frequencyDetectionMethod = 0;   // 0 to 4
  float codeLockDurationSeconds = 0;
  bool codeLockDurationSet = false;
  float frequencyLockDurationSeconds = 0;
  bool frequencyLockDurationSet = false;
  std::vector<uint8_t> metadata;
  uint32_t metadataFormat = 0;
  bool metadataSet = false;
};

// Marks the engine uses for "not available".
inline constexpr uint64_t kInvalidNanoseconds = std::numeric_limits<uint64_t>::max();
inline constexpr int64_t kInvalidOffsetNanoseconds = std::numeric_limits<int64_t>::min();

// One satellite signal of a measurement epoch.
struct Measurement {
  int32_t satelliteSystem = 0;   // SatelliteSystem bit: 1 GPS, 2 GLONASS, 4 BeiDou, 8 Galileo, 16 QZSS, 32 SBAS
  uint8_t svNumber = 0;          // PRN, GLONASS slot, BeiDou ranging code or Galileo spreading code
  uint8_t glonassSlotSource = 0; // 1 unclear, 2 decoded over the air, 3 from position knowledge
  int8_t glonassFrequencyNumber = 0;
  uint8_t band = 0;              // 1 to 10
  std::array<bool, 10> syncFlags{};  // f1 to f10; meaning depends on the band
  uint64_t startTimeNanoseconds = kInvalidNanoseconds;
  uint64_t endTimeNanoseconds = kInvalidNanoseconds;
  uint64_t applicabilityTimeNanoseconds = kInvalidNanoseconds;
  double svTimeNanoseconds = 0;
  float svTimeUncertaintyNanoseconds = 0;
  double frequencyOffsetPpb = 0;
  double frequencyOffsetUncertaintyPpb = 0;
  double averagedFrequencyOffsetPpb = 0;
  double averagedFrequencyOffsetUncertaintyPpb = 0;
  uint64_t phaseStartTimeNanoseconds = kInvalidNanoseconds;
  uint64_t phaseEndTimeNanoseconds = kInvalidNanoseconds;
  double accumulatedPhaseNanoseconds = 0;
  double accumulatedPhaseUncertaintyNanoseconds = 0;
  bool cycleSlipsDetected = false;
  std::unique_ptr<MeasurementExtension> extension;
  float cn0DbHz = 0;
  uint8_t multipathIndicator = 0;  // 0 to 2
  bool isUsable = false;
};

// The raw measurements of one epoch: the receiver clock and one Measurement
// per satellite signal. The initial values are the engine's invalid marks.
struct MeasurementReport {
  uint64_t receiverClockNanoseconds = kInvalidNanoseconds;
  double frequencyNoisePpbPerSecondPerRtHz = std::nan("");
  double phaseNoisePpbPerRtHz = std::nan("");
  double frequencyVariancePpb2 = std::nan("");
  double phaseVarianceNanoseconds2 = std::nan("");
  double frequencyCorrectionPpb = std::nan("");
  double cumulativePhaseCorrectionNanoseconds = std::nan("");
  int64_t offsetFromGpsNanoseconds = kInvalidOffsetNanoseconds;
  float subNanosecondOffsetNanoseconds = -1;
  float offsetUncertaintyNanoseconds = -1;
  double driftPpb = std::nan("");
  float driftUncertaintyPpb = std::nanf("");
  std::vector<Measurement> measurements;
};

}  // namespace gnss
