/*
 * Plain value types that carry a control-plane emergency session's input from the daemon to the
 * engine, by const reference through gnss::Device. A position request opens the session, with or
 * without a context. Reference time, reference position, ephemeris, acquisition and fine-time
 * assistance each go in through an operation of their own. Nothing here checks or converts a
 * value, so whoever fills a struct must keep counts in range and integers in their protocol
 * encoding.
 */
#pragma once

#include <array>
#include <cstdint>

#include "orbitd/Sources/HAL/GnssEmergencyConfig.h"
#include "orbitd/Sources/HAL/GnssResult.h"

// Requests, context and network assistance of control-plane emergency
// sessions, handed to the engine. Integer members carry the values the
// cellular positioning protocols encode; enumerated members carry the engine's
// numbering. Each count beside a fixed array never exceeds the array's size.
namespace gnss::Emergency::Cplane {

struct PositionRequest {
  uint16_t interval = 0;
  // The default is 255 because 0 is a real method; a zero-filled request would ask for
  // MS-assisted.
  int32_t method = 255;  // 0 MS-assisted, 1 MS-based, 2 standalone, 255 unknown
  uint16_t response_time = 0;
  uint8_t horizontal_accuracy = 0;
  uint32_t velocity_requested = 0;
  uint8_t horizontal_confidence = 0;
  uint8_t vertical_accuracy = 0;
  uint8_t vertical_confidence = 0;
  uint32_t vertical_requested = 0;
  uint32_t assistance_availability = 0;
  uint16_t requested_gnss = 0;
  uint8_t loc_cordinate_type_allowed = 0;
  uint8_t velocity_types = 0;
  uint8_t report_amount = 0;
  int32_t pos_protocol = -1;
  uint32_t session_id = 0;
};

struct Cdma1xContext {
  bool include1x_msb = false;
  bool optimize_gnss_meas_with1x_msb = false;
  bool optimize_aflt_meas_with1x_msb = false;
  bool use_cdma_time_for_meas = false;
};

// `config` is the shared gnss::Emergency::Configuration, not the one-member Cplane::Config, whose
// name is also visible in this namespace.
struct Context {
  Configuration config;
  Cdma1xContext cdma_context;
};

struct TowAssist {
  uint16_t tlm_msg = 0;
  uint8_t sat_id = 0;
  uint32_t anti_spoof = 0;
  uint32_t alert = 0;
  uint8_t tlm_reserved = 0;
};

struct GpsReferenceTime {
  static constexpr size_t kMaxSats = 16;
  uint32_t gps_tow = 0;
  uint16_t gps_week = 0;
  uint8_t gps_time_uncertainty = 0;
  // Tells which `tow_assist` entries count, since unused ones still hold default values. The type
  // could hold 255, so the filler must cap it: 20 satellites received means 16 stored and a count
  // of 16.
  uint8_t nr_of_sats = 0;
  std::array<TowAssist, kMaxSats> tow_assist{};
  uint32_t gps_week_cycle_number = 0;
  int32_t session_protocol = -1;
  int32_t pos_protocol = -1;
  uint32_t session_id = 0;
};

// Encoded integers, unlike the floating-point arguments of injectAssistancePosition. Latitude and
// altitude are unsigned, with their direction in `hemisphere` and `direction_of_alt`, while
// longitude carries its own sign.
struct ReferenceLocation {
  uint8_t shape_type = 0;
  uint8_t hemisphere = 0;
  uint16_t altitude = 0;
  uint32_t latitude = 0;
  int32_t longitude = 0;
  uint8_t direction_of_alt = 0;
  uint8_t semi_major_uncert = 0;
  uint8_t semi_minor_uncert = 0;
  uint8_t major_axis = 0;
  uint8_t alt_uncert = 0;
  uint8_t confidence = 0;
  int32_t session_protocol = -1;
  int32_t pos_protocol = -1;
  uint32_t session_id = 0;
};

// Width and signedness are part of each value: the byte 0xFF in `ephem_af2` or `ephem_tgd` is -1,
// but passed through an unsigned byte it would become 255.
struct GpsEphemeris {
  int32_t ephem_af0 = 0;
  int32_t ephem_m0 = 0;
  uint32_t ephem_e = 0;
  uint32_t ephem_apower_half = 0;
  int32_t ephem_omega_a0 = 0;
  int32_t ephem_i0 = 0;
  int32_t ephem_w = 0;
  int32_t ephem_omega_dot = 0;
  uint16_t ephem_iodc = 0;
  uint16_t ephem_toc = 0;
  int16_t ephem_af1 = 0;
  int16_t ephem_crs = 0;
  int16_t ephem_delta_n = 0;
  int16_t ephem_cuc = 0;
  int16_t ephem_cus = 0;
  uint16_t toe = 0;
  int16_t ephem_cic = 0;
  int16_t ephem_cis = 0;
  int16_t ephem_crc = 0;
  int16_t ephem_idot = 0;
  uint8_t sat_id = 0;
  uint8_t ephem_ura = 0;
  uint8_t ephem_sv_health = 0;
  int8_t ephem_af2 = 0;
  uint8_t sat_status = 0;
  uint8_t ephem_code_on_l2 = 0;
  uint32_t ephem_l2_pflag = 0;
  int8_t ephem_tgd = 0;
  uint32_t ephem_fit_flag = 0;
  uint8_t ephem_aodo = 0;
  uint32_t reserved1 = 0;
  uint32_t reserved2 = 0;
  uint32_t reserved3 = 0;
  uint32_t reserved4 = 0;
};

// The array is held inline, so a copy moves all 16 ephemerides whatever `nr_of_sats` says.
struct GpsNavigationModel {
  static constexpr size_t kMaxSats = 16;
  uint8_t nr_of_sats = 0;
  std::array<GpsEphemeris, kMaxSats> ephemeris{};
  int32_t session_protocol = -1;
  int32_t pos_protocol = -1;
  uint32_t session_id = 0;
};

struct CtsEutranCellTime {
  uint16_t physical_cell_id = 0;
  uint32_t earfcn = 0;
  uint16_t sfnk = 0;
};

struct GpsTowCdmaCellTime {
  uint32_t int_part = 0;
  uint32_t frac_part = 0;
};

struct CtsCdmaCellTime {
  GpsTowCdmaCellTime cdma_tow;
  uint16_t week_num = 0;
  uint32_t absolute_rms_acc = 0;
};

// A struct, not a union: both members always exist, and the network type stored beside it tells
// which to read, 3 for `eutran_time` and 4 for `cdma_time`.
struct CellTimeData {
  CtsEutranCellTime eutran_time;
  CtsCdmaCellTime cdma_time;
};

// Network types: 0 invalid, 1 GERAN, 2 UTRAN, 3 E-UTRAN, 4 CDMA.
struct CellTimeAssistance {
  // Stays 0 (invalid) when acquisition assistance comes without a cell time, as the data itself
  // has no empty state.
  int32_t cell_time_assistance_type = 0;
  CellTimeData cell_time_data;
};

struct GpsAcqElement {
  uint16_t code_phase = 0;
  uint16_t doppler0 = 0;
  uint8_t doppler1 = 0;
  uint8_t doppler_uncer = 0;
  uint8_t int_code_phase = 0;
  uint8_t gps_bit_number = 0;
  uint8_t code_phase_search_window = 0;
  uint16_t azimuth = 0;
  uint8_t elevation = 0;
  uint8_t sat_id = 0;
  uint8_t azimuth_lsb = 0;
  uint8_t elevation_lsb = 0;
  // Must be set to 255 when absent, because 0 would claim an uncertainty of 60 m/s.
  int32_t doppler_uncer_ext = 255;  // 0 60 m/s, 1 80, 2 100, 3 120, 255 none
};

struct GpsAcqAssistance {
  static constexpr size_t kMaxSats = 16;
  uint32_t gps_tow = 0;
  uint8_t nr_of_sats = 0;
  CellTimeAssistance cell_time_assistance;
  std::array<GpsAcqElement, kMaxSats> acquisition{};
  uint8_t confidence = 0;
  int32_t session_protocol = -1;
  int32_t pos_protocol = -1;
  uint32_t session_id = 0;
};

// Fine-time assistance from the cellular network.
struct CellFTAssistance {
  // Starts as a failure, so a default-built answer does not pass for valid assistance.
  gnss::Result result = gnss::kUnavailable;
  // Selects the member of `cell_time`, with the same numbering as `cell_time_assistance_type`.
  int32_t network_type = 0;
  CellTimeData cell_time;
};

}  // namespace gnss::Emergency::Cplane
