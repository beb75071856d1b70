#include "orbitd/Sources/Daemon/GnssMeasurementUsability.h"

#include <cmath>

#include "orbitd/Sources/Daemon/OrbitdPlatformInfo.h"

namespace gnss {

void fillIsUsableFlag(MeasurementData& data) { fillIsUsableFlag(data, OrbitdPlatformInfo::instance()->fHardware); }

void fillIsUsableFlag(MeasurementData& data, int32_t hardware) {
  if (!OrbitdPlatformInfo::isTarnikFamily(hardware)) return;
  for (Measurement& m : data.report.measurements) {
    // Written as positive tests so that a NaN fails each of them.
    m.isUsable = m.svTimeNanoseconds >= 0 && m.svTimeUncertaintyNanoseconds > 0 &&
                 m.svTimeUncertaintyNanoseconds < 5000 && std::isfinite(m.frequencyOffsetPpb) &&
                 m.frequencyOffsetUncertaintyPpb > 0 && m.frequencyOffsetUncertaintyPpb < 50;
  }
}

}  // namespace gnss
