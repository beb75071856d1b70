#pragma once

#include <memory>
#include <vector>

#include "orbitd/Sources/HAL/GnssKlobucharModelParameters.h"
#include "orbitd/Sources/HAL/GnssMeasurementReport.h"
#include "orbitd/Sources/HAL/GnssReceiverBandCorrections.h"
#include "orbitd/Sources/HAL/GnssSvInfo.h"
#include "orbitd/Sources/HAL/GnssTimeConversionInfo.h"

namespace gnss {

// What the fix path gathers from one PVTM report of the engine to send as
// the raw measurements of a PVTM indication.
struct MeasurementData {
  double receiptCalendarSeconds = 0;    // seconds since 2001-01-01
  double receiptAbsoluteSeconds = 0;
  double receiptContinuousSeconds = 0;
  double applicabilityContinuousSeconds = 0;  // when the measurements apply
  double applicabilityUncertaintySeconds = 0;
  MeasurementReport report;
  std::vector<SvInfo> svInfo;
  std::vector<ReceiverBandCorrections> bandCorrections;
  TimeConversionInfo timeConversion;
  std::unique_ptr<KlobucharModelParameters> klobuchar;
};

}  // namespace gnss
