// ProtobufUtil's conversions of the receiver-extension records.

#include <algorithm>

#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/ProtobufCopyPresent.h"
#include "orbitd/Sources/Daemon/ProtobufUtil.h"

namespace ProtobufUtil {

namespace {

using LtlInfoRecord = GnssHal::ExtensionsQuillo::LtlInfo;

// Maps each wire value by hand, since the two numberings are separate. The switch runs on the
// plain int so that a number outside the enum reaches the default branch. Both kInvalid and an
// unknown number give kLtlInfoTypeInvalid, but only the unknown one is logged.
int32_t ltlInfoType(proto::orbitd::LtlInfoType type) {
  const int value = static_cast<int>(type);
  switch (value) {
    case proto::orbitd::LtlInfoType_kInvalid: return GnssHal::ExtensionsQuillo::kLtlInfoTypeInvalid;
    case proto::orbitd::LtlInfoType_kInitial: return 0;
    case proto::orbitd::LtlInfoType_kLtlRefitted: return 1;
    case proto::orbitd::LtlInfoType_kLearntArray: return 2;
    default: break;
  }
  orbitd::log::general().error("Invalid value %d for proto::orbitd::LtlInfoType", value);
  return GnssHal::ExtensionsQuillo::kLtlInfoTypeInvalid;
}

// Copies repeated values from the first one into the array, cut to the
// element width; values beyond the array are dropped.
template <typename Value, typename Element, size_t N>
void fillArray(const google::protobuf::RepeatedField<Value>& in, std::array<Element, N>& out) {
  // A short list overwrites only the front of the array: three values for an array of eight set
  // out[0] to out[2] and leave out[3] to out[7] as they were. An empty list changes nothing.
  const size_t count = std::min(static_cast<size_t>(in.size()), N);
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<Element>(in.Get(static_cast<int>(i)));
}

}  // namespace

// Adds to the message without clearing it: a second call on the same message appends the recovery
// points again, while the status fields are simply overwritten. The only failure is a null `out`.
bool toProtobuf(const GnssHal::ExtensionsTarnik::RecoveryStatistics& statistics,
                proto::orbitd::RecoveryStatistics* out) {
  if (out == nullptr) return false;
  // Reserve() takes the total capacity, not the number to add, so the entries already there are
  // counted in: 2 present and 3 new ask for 5.
  out->mutable_recovery_point_vector()->Reserve(
      out->recovery_point_vector_size() + static_cast<int>(statistics.recovery_points.size()));
  for (const GnssHal::ExtensionsTarnik::RecoveryPoint& point : statistics.recovery_points) {
    proto::orbitd::RecoveryStatistics_RecoveryPoint* entry = out->add_recovery_point_vector();
    entry->set_file(point.file);
    entry->set_line_number(point.line_number);
    entry->set_function(point.function);
  }
  proto::orbitd::RecoveryStatistics_RecoveryStatus* status = out->mutable_recovery_status();
  status->set_recovery_attempted(statistics.recovery_attempted);
  status->set_num_recovery_attempts(statistics.num_recovery_attempts);
  status->set_recovered(statistics.recovered);
  status->set_in_out_recovery(statistics.in_out_recovery);
  return true;
}


// Merges into the record: the nested messages are flattened into the one LtlInfoRecord, and a
// nested message that is absent leaves its fields as the caller had them. A caller that wants
// defaults for missing parts must pass a fresh record.
void fromProtobuf(const proto::orbitd::LtlInfo& in, LtlInfoRecord& out) {
  ORBITD_COPY_PRESENT(in, out, success);
  ORBITD_COPY_PRESENT(in, out, error_code);
  // Written out because the value needs a conversion. An unset type keeps the record's old one,
  // whereas a set but unknown type replaces it with kLtlInfoTypeInvalid.
  if (in.has_info_type()) out.info_type = ltlInfoType(in.info_type());
  if (in.has_initial_params()) {
    const proto::orbitd::LtlInfo_LtlInitialParams& p = in.initial_params();
    ORBITD_COPY_PRESENT(p, out, c5);
    ORBITD_COPY_PRESENT(p, out, c4);
    ORBITD_COPY_PRESENT(p, out, c3);
    ORBITD_COPY_PRESENT(p, out, c2);
    ORBITD_COPY_PRESENT(p, out, c1);
    ORBITD_COPY_PRESENT(p, out, c0);
    ORBITD_COPY_PRESENT(p, out, coeff_calibrated);
    ORBITD_COPY_PRESENT(p, out, ref_temp);
    ORBITD_COPY_PRESENT(p, out, ltl_cleanup_factor);
    ORBITD_COPY_PRESENT(p, out, hw_id);
    ORBITD_COPY_PRESENT(p, out, clock_id);
  }
  if (in.has_lut_params()) {
    const proto::orbitd::LtlInfo_LtlLutParams& p = in.lut_params();
    ORBITD_COPY_PRESENT(p, out, ltl_update_count);
    ORBITD_COPY_PRESENT(p, out, ltl_cleanup_count);
    // Repeated fields carry no presence flag, so an empty list cannot be told from a missing one;
    // either way the array keeps its contents.
    fillArray(p.s_curve_val(), out.s_curve_val);
    fillArray(p.s_curve_history(), out.s_curve_history);
  }
  if (in.has_current_src_calib()) {
    const proto::orbitd::LtlInfo_LtlCurrentSrcCalibData& p = in.current_src_calib();
    fillArray(p.correction_factor(), out.correction_factor);
    ORBITD_COPY_PRESENT(p, out, prod_version);
    ORBITD_COPY_PRESENT(p, out, post_cal_version);
  }
  if (in.has_rac_pmic_adcr_pre_cal()) {
    const proto::orbitd::LtlInfo_LtlRacPmicAdcPreCalData& p = in.rac_pmic_adcr_pre_cal();
    ORBITD_COPY_PRESENT(p, out, adc_gain);
    ORBITD_COPY_PRESENT(p, out, adc_offset);
  }
}


}  // namespace ProtobufUtil
