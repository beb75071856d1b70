// ProtobufUtil::fromProtobuf of the emergency configuration, context and
// assistance that requests carry to the engine. Only present fields are
// written; record members are named after their message fields.

#include <algorithm>

#include "orbitd/Sources/Daemon/GnssConvert.h"
#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/ProtobufCopyPresent.h"
#include "orbitd/Sources/Daemon/ProtobufUtil.h"


namespace ProtobufUtil {

namespace em = proto::gnss::Emergency;
namespace cp = gnss::Emergency::Cplane;
namespace supl = gnss::Emergency::Supl;

namespace {

int32_t cellType(em::CellType type) {
  const int value = static_cast<int>(type);
  if (value >= 1 && value <= 6) return value - 1;
  orbitd::log::general().error("Invalid value %d for proto::gnss::Emergency::CellType", value);
  return 0;
}

int32_t freqMode(em::FreqMode mode) {
  const int value = static_cast<int>(mode);
  if (value >= 1 && value <= 3) return value - 1;
  orbitd::log::general().error("Invalid value %d for proto::gnss::Emergency::FreqMode", value);
  return 0;
}

int32_t methodType(em::MethodType method) {
  const int value = static_cast<int>(method);
  switch (value) {
    case 1: return 255;  // unknown
    case 2: return 0;    // MS-assisted
    case 3: return 1;    // MS-based
    case 4: return 2;    // standalone
    default: break;
  }
  orbitd::log::general().error("Invalid value %d for proto::gnss::Emergency::MethodType", value);
  return 255;
}

int32_t dopplerUncertaintyExtension(em::GpsDopplerUncMpsExt extension) {
  const int value = static_cast<int>(extension);
  if (value >= 1 && value <= 4) return value - 1;  // 60, 80, 100, 120 m/s
  if (value == 5 || value == 6) return 255;        // no information, not present
  orbitd::log::general().error("Invalid value %d for proto::gnss::Emergency::GpsDopplerUncMpsExt",
                               value);
  return 255;
}

// A count from the wire that the engine reads beside a fixed array never
// exceeds the array.
uint8_t clampedCount(uint32_t count, size_t capacity) {
  return static_cast<uint8_t>(std::min<uint32_t>(count, static_cast<uint32_t>(capacity)));
}

void configurationFromProtobuf(const em::Configuration& in, gnss::Emergency::Configuration& out) {
  ORBITD_COPY_PRESENT(in, out, helo_enabled);
  ORBITD_COPY_PRESENT(in, out, early_return_enabled);
  ORBITD_COPY_PRESENT(in, out, target_vertical_uncertainty_m);
}

void suplConfigFromProtobuf(const em::SuplConfig& in, supl::Config& out) {
  ORBITD_COPY_PRESENT(in, out, supl_port);
  ORBITD_COPY_PRESENT(in, out, supl_server);
  ORBITD_COPY_PRESENT(in, out, enable_msa);
  ORBITD_COPY_PRESENT(in, out, enable_lpp_rel13_wlan_meas);
  ORBITD_COPY_PRESENT(in, out, supports_lpp_rel13_wlan_meas_type_rssi);
  ORBITD_COPY_PRESENT(in, out, supports_lpp_rel13_location_source);
}

void lteCellFromProtobuf(const em::LteCellInfo& in, supl::LteCellInfo& out) {
  ORBITD_COPY_PRESENT(in, out, is_serving_cell);
  ORBITD_COPY_PRESENT(in, out, mcc);
  ORBITD_COPY_PRESENT(in, out, mnc);
  ORBITD_COPY_PRESENT(in, out, tac);
  ORBITD_COPY_PRESENT(in, out, cellid);
  ORBITD_COPY_PRESENT(in, out, pci);
  ORBITD_COPY_PRESENT(in, out, rsrp);
  ORBITD_COPY_PRESENT(in, out, rsrq);
  ORBITD_COPY_PRESENT(in, out, ta);
  ORBITD_COPY_PRESENT(in, out, dlearfcn);
}

void gsmCellFromProtobuf(const em::GsmCellInfo& in, supl::GsmCellInfo& out) {
  ORBITD_COPY_PRESENT(in, out, is_serving_cell);
  ORBITD_COPY_PRESENT(in, out, mcc);
  ORBITD_COPY_PRESENT(in, out, mnc);
  ORBITD_COPY_PRESENT(in, out, lac);
  ORBITD_COPY_PRESENT(in, out, cellid);
}

void wcdmaCellFromProtobuf(const em::WcdmaCellInfo& in, supl::WcdmaCellInfo& out) {
  ORBITD_COPY_PRESENT(in, out, is_serving_cell);
  ORBITD_COPY_PRESENT(in, out, mcc);
  ORBITD_COPY_PRESENT(in, out, mnc);
  ORBITD_COPY_PRESENT(in, out, lac);
  ORBITD_COPY_PRESENT(in, out, cellid);
  ORBITD_COPY_PRESENT(in, out, psc);
  if (in.has_freq_mode()) out.freq_mode = freqMode(in.freq_mode());
  ORBITD_COPY_PRESENT(in, out, dluarfcn);
}

// A repeated message field with elements sizes the record's vector and fills
// every element; an empty one leaves the vector as it was.
template <typename Message, typename Record, typename Convert>
void vectorFromProtobuf(const google::protobuf::RepeatedPtrField<Message>& in,
                        std::vector<Record>& out, Convert convert) {
  if (in.empty()) return;
  out.resize(static_cast<size_t>(in.size()));
  for (int i = 0; i < in.size(); ++i) convert(in.Get(i), out[static_cast<size_t>(i)]);
}

// Fills the record's fixed array from the first element, up to its capacity.
template <typename Message, typename Record, size_t N, typename Convert>
void arrayFromProtobuf(const google::protobuf::RepeatedPtrField<Message>& in,
                       std::array<Record, N>& out, Convert convert) {
  const size_t count = std::min(static_cast<size_t>(in.size()), N);
  for (size_t i = 0; i < count; ++i) convert(in.Get(static_cast<int>(i)), out[i]);
}

void towAssistFromProtobuf(const em::TowAssist& in, cp::TowAssist& out) {
  ORBITD_COPY_PRESENT(in, out, tlm_msg);
  ORBITD_COPY_PRESENT(in, out, sat_id);
  ORBITD_COPY_PRESENT(in, out, anti_spoof);
  ORBITD_COPY_PRESENT(in, out, alert);
  ORBITD_COPY_PRESENT(in, out, tlm_reserved);
}

void ephemerisFromProtobuf(const em::GpsEphemeris& in, cp::GpsEphemeris& out) {
  ORBITD_COPY_PRESENT(in, out, ephem_af0);
  ORBITD_COPY_PRESENT(in, out, ephem_m0);
  ORBITD_COPY_PRESENT(in, out, ephem_e);
  ORBITD_COPY_PRESENT(in, out, ephem_apower_half);
  ORBITD_COPY_PRESENT(in, out, ephem_omega_a0);
  ORBITD_COPY_PRESENT(in, out, ephem_i0);
  ORBITD_COPY_PRESENT(in, out, ephem_w);
  ORBITD_COPY_PRESENT(in, out, ephem_omega_dot);
  ORBITD_COPY_PRESENT(in, out, ephem_iodc);
  ORBITD_COPY_PRESENT(in, out, ephem_toc);
  ORBITD_COPY_PRESENT(in, out, ephem_af1);
  ORBITD_COPY_PRESENT(in, out, ephem_crs);
  ORBITD_COPY_PRESENT(in, out, ephem_delta_n);
  ORBITD_COPY_PRESENT(in, out, ephem_cuc);
  ORBITD_COPY_PRESENT(in, out, ephem_cus);
  ORBITD_COPY_PRESENT(in, out, toe);
  ORBITD_COPY_PRESENT(in, out, ephem_cic);
  ORBITD_COPY_PRESENT(in, out, ephem_cis);
  ORBITD_COPY_PRESENT(in, out, ephem_crc);
  ORBITD_COPY_PRESENT(in, out, ephem_idot);
  ORBITD_COPY_PRESENT(in, out, sat_id);
  ORBITD_COPY_PRESENT(in, out, ephem_ura);
  ORBITD_COPY_PRESENT(in, out, ephem_sv_health);
  ORBITD_COPY_PRESENT(in, out, ephem_af2);
  ORBITD_COPY_PRESENT(in, out, sat_status);
  ORBITD_COPY_PRESENT(in, out, ephem_code_on_l2);
  ORBITD_COPY_PRESENT(in, out, ephem_l2_pflag);
  ORBITD_COPY_PRESENT(in, out, ephem_tgd);
  ORBITD_COPY_PRESENT(in, out, ephem_fit_flag);
  ORBITD_COPY_PRESENT(in, out, ephem_aodo);
  ORBITD_COPY_PRESENT(in, out, reserved1);
  ORBITD_COPY_PRESENT(in, out, reserved2);
  ORBITD_COPY_PRESENT(in, out, reserved3);
  ORBITD_COPY_PRESENT(in, out, reserved4);
}

void acquisitionFromProtobuf(const em::GpsAcqElement& in, cp::GpsAcqElement& out) {
  ORBITD_COPY_PRESENT(in, out, code_phase);
  ORBITD_COPY_PRESENT(in, out, doppler0);
  ORBITD_COPY_PRESENT(in, out, doppler1);
  ORBITD_COPY_PRESENT(in, out, doppler_uncer);
  ORBITD_COPY_PRESENT(in, out, int_code_phase);
  ORBITD_COPY_PRESENT(in, out, gps_bit_number);
  ORBITD_COPY_PRESENT(in, out, code_phase_search_window);
  ORBITD_COPY_PRESENT(in, out, azimuth);
  ORBITD_COPY_PRESENT(in, out, elevation);
  ORBITD_COPY_PRESENT(in, out, sat_id);
  ORBITD_COPY_PRESENT(in, out, azimuth_lsb);
  ORBITD_COPY_PRESENT(in, out, elevation_lsb);
  if (in.has_doppler_uncer_ext()) {
    out.doppler_uncer_ext = dopplerUncertaintyExtension(in.doppler_uncer_ext());
  }
}

void cellTimeFromProtobuf(const em::CellTimeData& in, cp::CellTimeData& out) {
  if (in.has_eutran_time()) {
    const em::CtsEutranCellTime& eutran = in.eutran_time();
    ORBITD_COPY_PRESENT(eutran, out.eutran_time, physical_cell_id);
    ORBITD_COPY_PRESENT(eutran, out.eutran_time, earfcn);
    ORBITD_COPY_PRESENT(eutran, out.eutran_time, sfnk);
  }
  if (in.has_cdma_time()) {
    const em::CtsCdmaCellTime& cdma = in.cdma_time();
    if (cdma.has_cdma_tow()) {
      ORBITD_COPY_PRESENT(cdma.cdma_tow(), out.cdma_time.cdma_tow, int_part);
      ORBITD_COPY_PRESENT(cdma.cdma_tow(), out.cdma_time.cdma_tow, frac_part);
    }
    ORBITD_COPY_PRESENT(cdma, out.cdma_time, week_num);
    ORBITD_COPY_PRESENT(cdma, out.cdma_time, absolute_rms_acc);
  }
}

}  // namespace

void fromProtobuf(const em::EmergConfig& in, gnss::Emergency::Config& out) {
  ORBITD_COPY_PRESENT(in, out, helo_enabled);
  ORBITD_COPY_PRESENT(in, out, imsi);
  if (in.has_cplane_config()) ORBITD_COPY_PRESENT(in.cplane_config(), out.cplane_config, early_return_enabled);
  if (in.has_supl_config()) suplConfigFromProtobuf(in.supl_config(), out.supl_config);
}

void fromProtobuf(const em::SuplContext& in, supl::Context& out) {
  ORBITD_COPY_PRESENT(in, out, supl_port);
  ORBITD_COPY_PRESENT(in, out, supl_server);
  ORBITD_COPY_PRESENT(in, out, enable_msa);
  ORBITD_COPY_PRESENT(in, out, imsi);
  ORBITD_COPY_PRESENT(in, out, enable_lpp_rel13_wlan_meas);
  ORBITD_COPY_PRESENT(in, out, supports_lpp_rel13_wlan_meas_type_rssi);
  ORBITD_COPY_PRESENT(in, out, supports_lpp_rel13_location_source);
  if (in.has_config()) configurationFromProtobuf(in.config(), out.config);
}

void fromProtobuf(const em::LocationId& in, supl::LocationId& out) {
  if (in.has_cell_type()) out.cell_type = cellType(in.cell_type());
  vectorFromProtobuf(in.lte_cell_info_vect(), out.lte_cell_info_vect, lteCellFromProtobuf);
  vectorFromProtobuf(in.gsm_cell_info_vect(), out.gsm_cell_info_vect, gsmCellFromProtobuf);
  vectorFromProtobuf(in.wcdma_cell_info_vect(), out.wcdma_cell_info_vect, wcdmaCellFromProtobuf);
}

void fromProtobuf(const em::WlanMeasurementList& in, supl::WlanMeasurementList& out) {
  if (in.has_result()) out.result = fromProtobuf(in.result());
  vectorFromProtobuf(in.meas(), out.meas,
                     [](const em::WlanMeasurementElement& m, supl::WlanMeasurementElement& e) {
                       if (m.has_bssid()) {
                         const std::string& bssid = m.bssid();
                         std::copy_n(bssid.begin(), std::min(bssid.size(), e.bssid.size()),
                                     e.bssid.begin());
                       }
                       ORBITD_COPY_PRESENT(m, e, is_serving_flag_present);
                       ORBITD_COPY_PRESENT(m, e, serving_flag);
                       ORBITD_COPY_PRESENT(m, e, ap_channel_frequency_number);
                       ORBITD_COPY_PRESENT(m, e, rssi_dbm);
                     });
}

void fromProtobuf(const em::PositionRequest& in, cp::PositionRequest& out) {
  ORBITD_COPY_PRESENT(in, out, interval);
  if (in.has_method()) out.method = methodType(in.method());
  ORBITD_COPY_PRESENT(in, out, response_time);
  ORBITD_COPY_PRESENT(in, out, horizontal_accuracy);
  ORBITD_COPY_PRESENT(in, out, velocity_requested);
  ORBITD_COPY_PRESENT(in, out, horizontal_confidence);
  ORBITD_COPY_PRESENT(in, out, vertical_accuracy);
  ORBITD_COPY_PRESENT(in, out, vertical_confidence);
  ORBITD_COPY_PRESENT(in, out, vertical_requested);
  ORBITD_COPY_PRESENT(in, out, assistance_availability);
  ORBITD_COPY_PRESENT(in, out, requested_gnss);
  ORBITD_COPY_PRESENT(in, out, loc_cordinate_type_allowed);
  ORBITD_COPY_PRESENT(in, out, velocity_types);
  ORBITD_COPY_PRESENT(in, out, report_amount);
  if (in.has_pos_protocol()) out.pos_protocol = fromProtobuf(in.pos_protocol());
  ORBITD_COPY_PRESENT(in, out, session_id);
}

void fromProtobuf(const em::CplaneContext& in, cp::Context& out) {
  if (in.has_config()) configurationFromProtobuf(in.config(), out.config);
  if (in.has_cdma_context()) {
    const em::Cdma1xContext& cdma = in.cdma_context();
    ORBITD_COPY_PRESENT(cdma, out.cdma_context, include1x_msb);
    ORBITD_COPY_PRESENT(cdma, out.cdma_context, optimize_gnss_meas_with1x_msb);
    ORBITD_COPY_PRESENT(cdma, out.cdma_context, optimize_aflt_meas_with1x_msb);
    ORBITD_COPY_PRESENT(cdma, out.cdma_context, use_cdma_time_for_meas);
  }
}

void fromProtobuf(const em::GpsReferenceTime& in, cp::GpsReferenceTime& out) {
  ORBITD_COPY_PRESENT(in, out, gps_tow);
  ORBITD_COPY_PRESENT(in, out, gps_week);
  ORBITD_COPY_PRESENT(in, out, gps_time_uncertainty);
  if (in.has_nr_of_sats()) out.nr_of_sats = clampedCount(in.nr_of_sats(), out.tow_assist.size());
  arrayFromProtobuf(in.tow_assist(), out.tow_assist, towAssistFromProtobuf);
  ORBITD_COPY_PRESENT(in, out, gps_week_cycle_number);
  if (in.has_session_protocol()) out.session_protocol = fromProtobuf(in.session_protocol());
  if (in.has_pos_protocol()) out.pos_protocol = fromProtobuf(in.pos_protocol());
  ORBITD_COPY_PRESENT(in, out, session_id);
}

void fromProtobuf(const em::ReferenceLocation& in, cp::ReferenceLocation& out) {
  ORBITD_COPY_PRESENT(in, out, shape_type);
  ORBITD_COPY_PRESENT(in, out, hemisphere);
  ORBITD_COPY_PRESENT(in, out, altitude);
  ORBITD_COPY_PRESENT(in, out, latitude);
  ORBITD_COPY_PRESENT(in, out, longitude);
  ORBITD_COPY_PRESENT(in, out, direction_of_alt);
  ORBITD_COPY_PRESENT(in, out, semi_major_uncert);
  ORBITD_COPY_PRESENT(in, out, semi_minor_uncert);
  ORBITD_COPY_PRESENT(in, out, major_axis);
  ORBITD_COPY_PRESENT(in, out, alt_uncert);
  ORBITD_COPY_PRESENT(in, out, confidence);
  if (in.has_session_protocol()) out.session_protocol = fromProtobuf(in.session_protocol());
  if (in.has_pos_protocol()) out.pos_protocol = fromProtobuf(in.pos_protocol());
  ORBITD_COPY_PRESENT(in, out, session_id);
}

void fromProtobuf(const em::GpsNavigationModel& in, cp::GpsNavigationModel& out) {
  if (in.has_nr_of_sats()) out.nr_of_sats = clampedCount(in.nr_of_sats(), out.ephemeris.size());
  arrayFromProtobuf(in.ephemeris(), out.ephemeris, ephemerisFromProtobuf);
  if (in.has_session_protocol()) out.session_protocol = fromProtobuf(in.session_protocol());
  if (in.has_pos_protocol()) out.pos_protocol = fromProtobuf(in.pos_protocol());
  ORBITD_COPY_PRESENT(in, out, session_id);
}

void fromProtobuf(const em::GpsAcqAssistance& in, cp::GpsAcqAssistance& out) {
  ORBITD_COPY_PRESENT(in, out, gps_tow);
  if (in.has_nr_of_sats()) out.nr_of_sats = clampedCount(in.nr_of_sats(), out.acquisition.size());
  if (in.has_cell_time_assistance()) {
    const em::CellTimeAssistance& assistance = in.cell_time_assistance();
    if (assistance.has_cell_time_assistance_type()) {
      out.cell_time_assistance.cell_time_assistance_type =
          fromProtobuf(assistance.cell_time_assistance_type());
    }
    if (assistance.has_cell_time_data()) {
      cellTimeFromProtobuf(assistance.cell_time_data(), out.cell_time_assistance.cell_time_data);
    }
  }
  arrayFromProtobuf(in.acquisition(), out.acquisition, acquisitionFromProtobuf);
  ORBITD_COPY_PRESENT(in, out, confidence);
  if (in.has_session_protocol()) out.session_protocol = fromProtobuf(in.session_protocol());
  if (in.has_pos_protocol()) out.pos_protocol = fromProtobuf(in.pos_protocol());
  ORBITD_COPY_PRESENT(in, out, session_id);
}

void fromProtobuf(const em::CellFTAssistance& in, cp::CellFTAssistance& out) {
  if (in.has_result()) out.result = gnss::Convert::fromProtobuf(in.result());
  if (in.has_network_type()) out.network_type = fromProtobuf(in.network_type());
  if (in.has_cell_time()) cellTimeFromProtobuf(in.cell_time(), out.cell_time);
}

}  // namespace ProtobufUtil

