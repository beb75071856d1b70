#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "orbitd/Sources/HAL/GnssEmergencyConfig.h"

// Records of SUPL (user-plane) emergency sessions exchanged with the engine.
// Enumerated members carry the engine's numbering.
namespace gnss::Emergency::Supl {

// Status of a SUPL session as the engine reports it. The engine also uses 32
// and 33, which the wire has no names for.
enum class Status : int32_t {
  kNone = 0,
  kSuplInitAccepted,
  kConnSuccess,
  kConnSocketErr,
  kConnInputErr,
  kConnSslFailed,
  kReadSocketErr,
  kReadInputErr,
  kWriteSocketErr,
  kWriteInputErr,
  kConnClose,
  kConnCloseFailed,
  kGetFdSocketErr,
  kSuplPosInitSent,
  kNwAsstTimeReceived,
  kNwAsstPositionReceived,
  kNwAsstEphemerisReceived,
  kPositionRequestReceived,
  kPositionResponseSuccess,
  kPositionResponseUndefined,
  kPositionResponseNotEnoughSats,
  kPositionResponseAssdataMissing,
  kPositionResponseMethodNotSupported,
  kMeasurementRequestReceived,
  kMeasurementResponseSuccess,
  kMeasurementResponseUndefined,
  kMeasurementResponseNotEnoughSats,
  kMeasurementResponseAssdataMissing,
  kMeasurementResponseMethodNotSupported,
  kSuplEndSent,
  kSuplEndReceived,
  kWlanMeasurementAborted,  // 31
};

struct SLPAddress {
  bool is_valid = false;
  int32_t slp_address_type = 0;  // 0 to 3
  std::string f_qdn;
  std::vector<uint8_t> _ipaddress;
};

struct QoP {
  bool is_valid = false;
  uint8_t horizontal_accuracy = 0;
  uint8_t vertical_accuracy = 0;
  uint16_t max_location_age = 0;
  uint8_t delay = 0;
};

struct Notification {
  bool is_valid = false;
  bool emergency_call_location_present = false;
};

struct SuplInitVer2Extension {
  SLPAddress e_slpaddress;
  int32_t trigger_type = 0;  // 0 to 2
};

// A SUPL INIT decoded by the engine (decodeSuplInit fills it).
struct Init {
  int32_t pos_method = 0;  // position method, 0 to 16
  QoP qop;
  SLPAddress slp_address;
  Notification notification;
  SuplInitVer2Extension supl_initv2_extension;
};

struct NetworkReferenceLocation {
  double latitude_degrees = 0;
  double longitude_degrees = 0;
  double altitude_meters = 0;
  double ver_uncert_meters = 0;
  double horz_uncert_meters = 0;
  uint8_t horz_confidence = 0;
  uint8_t vert_confidence = 0;
};

struct NetworkReferenceTime {
  uint32_t gps_tow_seconds = 0;
  uint16_t gps_week = 0;
  double gps_time_uncertainty = 0;
};

struct SessionStatus {
  uint32_t session_id = 0;
  int32_t pos_method = 0;  // position method, 0 to 16
  Status status = Status::kNone;
  int32_t end_cause = 0;   // 0 to 22
  double horz_accuracy_requested = 0;
  double lat = 0;
  double lon = 0;
  double alt = 0;
  double unc_semi_major = 0;
  double unc_semi_minor = 0;
  double unc_alt = 0;
  bool eph_provided = false;
  bool reference_time_provided = false;
  bool reference_location_provided = false;
  NetworkReferenceLocation nw_ref_location;
  NetworkReferenceTime nw_ref_time;
};

// The SUPL session context of SET_SUPL_INIT.
struct Context {
  uint16_t supl_port = 0;
  std::string supl_server;
  bool enable_msa = false;
  std::string imsi;
  bool enable_lpp_rel13_wlan_meas = false;
  bool supports_lpp_rel13_wlan_meas_type_rssi = false;
  bool supports_lpp_rel13_location_source = false;
  Configuration config;
};

// Cells as the engine reads them; the initial values mean "not available".
struct LteCellInfo {
  bool is_serving_cell = false;
  uint16_t mcc = 0xFFFF;
  uint16_t mnc = 0xFFFF;
  uint32_t tac = 0xFFFFFFFF;
  uint32_t cellid = 0xFFFFFFFF;
  uint16_t pci = 0xFFFF;
  uint8_t rsrp = 99;
  uint8_t rsrq = 99;
  int32_t ta = 2147483647;
  uint32_t dlearfcn = 0xFFFFFFFF;
};

struct GsmCellInfo {
  bool is_serving_cell = false;
  uint16_t mcc = 0xFFFF;
  uint16_t mnc = 0xFFFF;
  uint32_t lac = 0xFFFFFFFF;
  uint32_t cellid = 0xFFFFFFFF;
};

struct WcdmaCellInfo {
  bool is_serving_cell = false;
  uint16_t mcc = 0xFFFF;
  uint16_t mnc = 0xFFFF;
  uint32_t lac = 0xFFFFFFFF;
  uint32_t cellid = 0xFFFFFFFF;
  uint16_t psc = 0xFFFF;
  int32_t spare = 2147483647;  // not fed from the wire
  int32_t freq_mode = 0;       // 0 unknown, 1 FDD, 2 TDD
  uint32_t dluarfcn = 0xFFFFFFFF;
};

// The cells seen, answer to the engine's location-identifier need.
struct LocationId {
  int32_t cell_type = 0;  // 0 to 5
  std::vector<LteCellInfo> lte_cell_info_vect;
  std::vector<GsmCellInfo> gsm_cell_info_vect;
  std::vector<WcdmaCellInfo> wcdma_cell_info_vect;
};

// The engine's ask for a WLAN scan.
struct WlanMeasurementRequest {
  uint16_t response_time_seconds = 0;
  bool is_rssi_requested = false;
};

struct WlanMeasurementElement {
  std::array<uint8_t, 6> bssid{};
  bool is_serving_flag_present = false;
  bool serving_flag = false;
  uint16_t ap_channel_frequency_number = 0;
  int16_t rssi_dbm = 0;
};

struct WlanMeasurementList {
  int32_t result = 0;  // 0 unknown ... 4 request failed
  std::vector<WlanMeasurementElement> meas;
};

}  // namespace gnss::Emergency::Supl
