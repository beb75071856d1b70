#pragma once

#include <cstdint>

#include "orbitd/Sources/Daemon/GnssMeasurementData.h"

namespace gnss {

// Sets Measurement::isUsable of every measurement of `data.report` on the
// Tarnik family: true exactly when the satellite time is >= 0, its
// uncertainty lies in (0, 5000) ns, the frequency offset is finite and its
// uncertainty lies in (0, 50) ppb (NaN fails every test). On other hardware
// the flags are left as they are. The first form asks the process's
// platform identity. Runs on the caller's thread; `data` is not shared.
void fillIsUsableFlag(MeasurementData& data);
void fillIsUsableFlag(MeasurementData& data, int32_t hardware);

}  // namespace gnss
