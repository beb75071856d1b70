#pragma once

#include <cstdint>
#include <string>

// The description of one receiver fault: it becomes the EXCEPTION
// indication, the diagnostic report (when `reportSubtype` is set) and the
// exit reason. Plain value; any thread.
struct OrbitdExceptionInfo {
  enum Type : int32_t {
    kExceptionUnknown = 0,
    kExceptionStart = 1,
    kExceptionStop = 2,
    kExceptionOpenComm = 3,
    kExceptionVendorPanicHwStuck = 4,
    kExceptionCommError = 5,
    kPvtmWatchdog = 6,
    kMultipleBuild = 7,
  };
  static constexpr int32_t kNoPayload = -1;

  int32_t type = kExceptionUnknown;
  int32_t payload = kNoPayload;  // a result or code; -1 none
  std::string detail;            // empty: none
  std::string reportSubtype;     // empty: no diagnostic report
};

// The fault's name: the type's base name ("ExceptionStart" ... "MultipleBuild",
// "ExceptionUnknown" for any other type), then "_" and the payload unless it
// is -1, "_" and the detail unless empty, "_abc_" and the report subtype
// unless empty. E.g. "PvtmWatchdog_6_abc_PvtmWatchDogTimeout".
std::string exceptionName(const OrbitdExceptionInfo& info);
