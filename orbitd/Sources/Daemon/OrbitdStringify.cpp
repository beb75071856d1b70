#include "orbitd/Sources/Daemon/OrbitdStringify.h"

namespace orbitd::util {
namespace {

std::string unknown(int value) { return "unknown_" + std::to_string(value); }

}  // namespace

std::string stringify(proto::orbitd::Request_Type type) {
  const int value = static_cast<int>(type);
  if (value == 0) return "PROTO_DEFAULT";
  if (!proto::orbitd::Request_Type_IsValid(value)) return unknown(value);
  return proto::orbitd::Request_Type_Name(type);
}

std::string stringify(proto::orbitd::Indication_Type type) {
  switch (static_cast<int>(type)) {
    case 0: return "PROTO_DEFAULT";
    case 1: return "PVTM";
    case 2: return "STATUS";
    case 3: return "POWER_MEASUREMENT";
    case 4: return "RECOVERY_STATISTICS";
    case 5: return "LTL_INFO_REQUEST";
    case 9: return "TIME_TRANSFER_DATA";
    case 10: return "EMERG_SUMMARY_REPORT";
    case 11: return "EMERG_POSITION_REPORT";
    case 12: return "EMERG_MEAS_REPORT";
    case 13: return "EMERG_ASSISTANCE_NEEDED_REPORT";
    case 14: return "EMERG_SUPL_SESSION_STATUS_REPORT";
    case 15: return "EMERG_SUPL_LOCATION_ID_NEEDED_REPORT";
    case 16: return "EMERG_DECODED_SUPL_INIT";
    case 17: return "EMERG_FT_NEEDED";
    case 18: return "DECODED_EE";
    case 19: return "DECODED_RTI";
    case 20: return "STOP_COMPLETED";
    case 21: return "CNTIN_CLOCK_CONTROL";
    case 22: return "START_COMPLETED";
    case 23: return "EXCEPTION";
    case 24: return "EMERG_SUPL_WLAN_MEAS_NEEDED_REPORT";
    case 25: return "BB_RESET";
    case 26: return "EMERG_MEAS_REPORT_WITH_ESTIMATE";
    default: return unknown(static_cast<int>(type));
  }
}

std::string shorthandStringify(proto::orbitd::Request_Type type) {
  switch (static_cast<int>(type)) {
    case 8: return "INJECT_POSITION";
    case 9: return "INJECT_TIME";
    case 10: return "INJECT_FILE";
    case 11: return "INJECT_RTI";
    case 12: return "INJECT_BLOCKLIST";
    case 14: return "ACCEL";
    case 15: return "GYRO";
    case 16: return "DEM";
    case 17: return "MAP_VECTOR";
    case 18: return "MOTION_CONTEXT";
    case 19: return "MOUNT_STATE";
    case 20: return "SIGNAL_ENV";
    case 21: return "SPEED_CONSTRAINT";
    case 22: return "ALONG_TRACK_VEL";
    case 23: return "SET_POWER_REPORT";
    case 24: return "CONFIG_SIM";
    case 25: return "CONFIG_CONSTELL";
    case 26: return "CONFIG_DUTY";
    case 27: return "SET_TT_PULSE";
    case 28: return "CLEAN_TT_PULSE";
    case 31: return "THERMAL_RISK";
    case 35: return "TERM_IMMINENT";
    case 37: return "FORCE_CLEAR";
    case 51: return "START_PREEMPT";
    case 52: return "STOP_PREEMPT";
    case 53: return "EMERG_CONFIG";
    case 54: return "EMERG_SUMMARY";
    case 60: return "START_EMERG";
    case 61: return "STOP_EMERG";
    case 62: return "EMERG_POS_RPT";
    case 64: return "NW_NEEDED_RPT";
    case 65: return "NW_REF_TIME";
    case 66: return "NW_REF_POS";
    case 67: return "NW_EPHEM";
    case 68: return "NW_GPS_ACQUISITION";
    case 69: return "INJECT_FTA_1x";
    case 70: return "DEC_SUPL_INIT";
    case 71: return "SUPL_INIT";
    case 72: return "SUPL_LOCID_NEED";
    case 73: return "SUPL_LOCID";
    case 74: return "ABORT_SUPL";
    case 75: return "SUPL_STATUS";
    default: return stringify(type);
  }
}

}  // namespace orbitd::util

namespace gnss {

std::string stringify(Result result) {
  switch (static_cast<int>(result)) {
    case kDropped: return "kDropped";
    case kSuccess: return "kSuccess";
    case kAborted: return "kAborted";
    case kInUse: return "kInUse";
    case kInvalidArgument: return "kInvalidArgument";
    case kPermissionDenied: return "kPermissionDenied";
    case kTimeout: return "kTimeout";
    case kUnavailable: return "kUnavailable";
    case kCompletedWithFailure: return "kCompletedWithFailure";
    default: return "unknown " + std::to_string(static_cast<int>(result));
  }
}

}  // namespace gnss
