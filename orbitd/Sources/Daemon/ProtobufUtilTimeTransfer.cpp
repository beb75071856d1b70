// ProtobufUtil's time-transfer conversions.

#include "orbitd/Sources/Daemon/ProtobufUtil.h"

namespace ProtobufUtil {

// Fills the message field by field and leaves validity to the two flags: week, leap seconds and
// times are copied even when their flag is false, so a reader has to look at the flags first.
bool toProtobuf(const gnss::TimeTransferData& data, proto::gnss::TimeTransferData* out) {
  if (out == nullptr) return false;
  out->set_is_gps_week_valid(data.isGpsWeekValid);
  proto::gnss::Time* time = out->mutable_time();
  time->set_gps_nano_seconds(data.gpsNanoseconds);
  time->set_gps_time_uncertainty_nano_seconds(data.gpsTimeUncertaintyNanoseconds);
  time->set_leap_seconds_from_gps_start_valid(data.leapSecondsValid);
  time->set_leap_seconds_from_gps_start(data.leapSecondsFromGpsStart);
  time->set_clock_nano_seconds(data.receiverClockNanoseconds);
  // The enum lies one above the receiver's number: quality 0 becomes 1 and 5 becomes 6. Anything
  // outside 0 to 5, such as -1 or 6, becomes the default value.
  out->set_quality(data.quality >= 0 && data.quality <= 5
                       ? static_cast<proto::gnss::TimeQuality>(data.quality + 1)
                       : proto::gnss::TimeQuality_PROTOBUF_DEFAULT);
  out->set_constellations_used(data.constellationsUsed);
  return true;
}

bool toProtobuf(const gnss::TimeTransferData& data, uint64_t beforeAbsTicks,
                uint64_t afterAbsTicks, uint64_t centerAbsTimeNs,
                proto::gnss::TimeTransferDataExtend* out) {
  if (out == nullptr) return false;
  // The result can be ignored, because mutable_data() returns no null pointer and null is the only
  // failure.
  toProtobuf(data, out->mutable_data());
  out->set_time_mark_before_abs_tick(beforeAbsTicks);
  out->set_time_mark_after_abs_tick(afterAbsTicks);
  out->set_time_mark_center_abs_time_ns(centerAbsTimeNs);
  return true;
}

}  // namespace ProtobufUtil
