#include "orbitd/Sources/Daemon/GnssConvert.h"

#include "orbitd/Sources/Daemon/OrbitdLog.h"

namespace gnss::Convert {

proto::gnss::Result toProtobuf(gnss::Result result) {
  switch (result) {
    case gnss::kDropped: return proto::gnss::kDropped;
    case gnss::kSuccess: return proto::gnss::kSuccess;
    case gnss::kAborted: return proto::gnss::kAborted;
    case gnss::kInUse: return proto::gnss::kInUse;
    case gnss::kInvalidArgument: return proto::gnss::kInvalidArgument;
    case gnss::kPermissionDenied: return proto::gnss::kPermissionDenied;
    case gnss::kTimeout: return proto::gnss::kTimeout;
    case gnss::kUnavailable: return proto::gnss::kUnavailable;
    case gnss::kCompletedWithFailure: return proto::gnss::kCompletedWithFailure;
  }
  orbitd::log::general().error("unhandled gnss::Result enum %d", static_cast<int>(result));
  return proto::gnss::kUnavailable;
}

gnss::Result fromProtobuf(proto::gnss::Result result) {
  switch (result) {
    case proto::gnss::kSuccess: return gnss::kSuccess;
    case proto::gnss::kAborted: return gnss::kAborted;
    case proto::gnss::kDropped: return gnss::kDropped;
    case proto::gnss::kInUse: return gnss::kInUse;
    case proto::gnss::kInvalidArgument: return gnss::kInvalidArgument;
    case proto::gnss::kPermissionDenied: return gnss::kPermissionDenied;
    case proto::gnss::kTimeout: return gnss::kTimeout;
    case proto::gnss::kUnavailable: return gnss::kUnavailable;
    case proto::gnss::kCompletedWithFailure: return gnss::kCompletedWithFailure;
    default: break;
  }
  orbitd::log::general().error("unhandled proto::gnss::Result enum %d", static_cast<int>(result));
  return gnss::kUnavailable;
}

int32_t fromProtobuf(proto::gnss::SignalEnvironmentType type) {
  const int value = static_cast<int>(type);
  return value >= 0 && value <= 6 ? value : 0;
}

namespace {

proto::gnss::Reliability reliabilityToProtobuf(int32_t reliability) {
  switch (reliability) {
    case 10: return proto::gnss::REL_kVeryLow;
    case 25: return proto::gnss::REL_kLow;
    case 50: return proto::gnss::REL_kMedium;
    case 75: return proto::gnss::REL_kHigh;
    default: return proto::gnss::REL_kNotSet;
  }
}

}  // namespace

bool toProtobuf(const gnss::Fix& fix, const ReceiverClockConversion::ConvertedRxTime& rxTime,
                proto::gnss::Fix* out) {
  if (out == nullptr) return false;

  proto::gnss::Time* time = out->mutable_time();
  time->set_gps_nano_seconds(fix.gpsNanoseconds);
  time->set_gps_time_uncertainty_nano_seconds(fix.gpsTimeUncertaintyNanoseconds);
  time->set_leap_seconds_from_gps_start_valid(fix.leapSecondsValid);
  time->set_leap_seconds_from_gps_start(fix.leapSecondsFromGpsStart);
  time->set_clock_nano_seconds(fix.receiverClockNanoseconds);
  time->set_continuous_seconds(rxTime.convMctSec);
  time->set_continuous_uncertainty_seconds(rxTime.convMctUncSec);

  proto::gnss::Position* position = out->mutable_position();
  position->set_latitude(fix.latitude);
  position->set_longitude(fix.longitude);
  position->set_alt_wgs84(fix.altitudeWgs84);
  position->set_undulation(fix.undulation);
  position->set_vertical_uncertainty(fix.verticalUncertainty);
  position->set_semi_major_horizontal_uncertainty(fix.semiMajorHorizontalUncertainty);
  position->set_semi_minor_horizontal_uncertainty(fix.semiMinorHorizontalUncertainty);
  position->set_semi_major_azimuth_horizontal_uncertainty(fix.semiMajorAzimuth);
  position->set_source(fix.source & 63);  // the wire carries the low 6 bits
  position->set_reliability(reliabilityToProtobuf(fix.reliability));
  position->set_assistance_used(fix.assistanceUsed);
  position->set_gnss_content_in_fix(
      fix.gnssContent >= 0 && fix.gnssContent <= 4
          ? static_cast<proto::gnss::GnssContent>(fix.gnssContent + 1)
          : proto::gnss::GnssContent_PROTOBUF_DEFAULT);

  proto::gnss::Velocity* velocity = out->mutable_velocity();
  velocity->set_horiz_speed(fix.horizontalSpeed);
  velocity->set_horiz_speed_unc(fix.horizontalSpeedUncertainty);
  velocity->set_vert_velocity(fix.verticalVelocity);
  velocity->set_vert_velocity_unc(fix.verticalVelocityUncertainty);
  velocity->set_course(fix.course);
  velocity->set_course_unc(fix.courseUncertainty);

  out->set_spoofing_flags(fix.spoofingFlags);
  out->set_estimation_technology(
      fix.estimationTechnology >= 0 && fix.estimationTechnology <= 3
          ? static_cast<proto::gnss::EstimationTechnology>(fix.estimationTechnology + 1)
          : proto::gnss::EstimationTechnology_PROTOBUF_DEFAULT);
  return true;
}

}  // namespace gnss::Convert
