#pragma once

#include <cstdint>
#include <memory>

namespace gnss {

// Relations of the receiver's time to the GNSS time scales; each part is
// optional. A time of 0 means "none" throughout.
struct TimeConversionInfo {
  static constexpr int16_t kInvalidLeapSeconds = -32768;

  struct Gps {
    uint16_t week = 0;
    int16_t currentLeapSeconds = kInvalidLeapSeconds;
    uint8_t leapSecondChangeKnowledge = 0;  // 0 unknown, 1 not changing, 2 changing
    uint64_t timeOfLeapSecondChange = 0;
    int16_t newLeapSeconds = kInvalidLeapSeconds;
    uint64_t utcApplicableTimeNanoseconds = 0;
    double utcOffsetNanoseconds = 0;
    double utcDriftPpb = 0;
    double utcAccelPpbPerSecond = 0;
  };

  struct Glonass {
    uint16_t fourYearPeriod = 0;
    uint16_t day = 0;  // 1 to 1461 in the period
    uint64_t gpsCollectionTimeNanoseconds = 0;
    double gpsOffsetNanoseconds = 0;
  };

  // BeiDou and Galileo: week and conversion to GPS time.
  struct WeekAndGpsConversion {
    uint16_t week = 0;
    uint64_t gpsApplicableTimeNanoseconds = 0;
    double gpsOffsetNanoseconds = 0;
    double gpsDriftPpb = 0;
  };
  using Beidou = WeekAndGpsConversion;
  using Galileo = WeekAndGpsConversion;

  std::unique_ptr<Gps> gps;
  std::unique_ptr<Glonass> glonass;
  std::unique_ptr<Beidou> beidou;
  std::unique_ptr<Galileo> galileo;
};

}  // namespace gnss
