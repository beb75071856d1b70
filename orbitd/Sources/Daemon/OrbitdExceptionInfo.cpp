/*
 * Composes a fault's name from a base chosen by type and optional suffixes in fixed order; type 3
 * with payload 5 and detail "uart" gives "ExceptionOpenComm_5_uart".
 */
#include "orbitd/Sources/Daemon/OrbitdExceptionInfo.h"

std::string exceptionName(const OrbitdExceptionInfo& info) {
  std::string name;
  switch (info.type) {
    case OrbitdExceptionInfo::kExceptionStart: name = "ExceptionStart"; break;
    case OrbitdExceptionInfo::kExceptionStop: name = "ExceptionStop"; break;
    case OrbitdExceptionInfo::kExceptionOpenComm: name = "ExceptionOpenComm"; break;
    case OrbitdExceptionInfo::kExceptionVendorPanicHwStuck: name = "ExceptionVendorPanicHwStuck"; break;
    case OrbitdExceptionInfo::kExceptionCommError: name = "ExceptionCommError"; break;
    case OrbitdExceptionInfo::kPvtmWatchdog: name = "PvtmWatchdog"; break;
    case OrbitdExceptionInfo::kMultipleBuild: name = "MultipleBuild"; break;
    // The type is a plain int32_t, so numbers outside the enum can arrive and land here along with
    // kExceptionUnknown.
    default: name = "ExceptionUnknown"; break;
  }
  // Appended piecewise: "_" + std::string trips a false -Wrestrict in GCC 12 release builds.
  if (info.payload != OrbitdExceptionInfo::kNoPayload) {
    // Only -1 is left out: payload 0 still adds "_0".
    name.append("_").append(std::to_string(info.payload));
  }
  if (!info.detail.empty()) name.append("_").append(info.detail);
  if (!info.reportSubtype.empty()) name.append("_abc_").append(info.reportSubtype);
  return name;
}
