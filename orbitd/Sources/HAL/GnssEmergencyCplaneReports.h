/*
 * Plain value records that carry the outcome of a control-plane emergency session. The top-level
 * reports are for position, measurements with or without a location estimate, missing assistance
 * data, and cell fine-time requests; the first four pair a result with a SessionInfo and nest the
 * rest by value. Alternatives such as shapes, velocities and cell times sit side by side rather
 * than in a union, so a reader must look at the type code, presence flag or count before using a
 * payload. Nothing here checks those selectors against the data, which leaves their agreement to
 * whoever fills the record.
 */
#pragma once

#include <array>
#include <cstdint>

// Reports of control-plane emergency sessions, produced by the engine. Integer
// members carry the values the cellular positioning protocols encode;
// enumerated members carry the engine's numbering. Counts travel beside the
// fixed arrays and say how many entries are meaningful.
namespace gnss::Emergency::Cplane {

// The numbers have gaps and belong to the engine, so they must not be renumbered or closed up. The
// fixed underlying type lets any int32_t be cast in, including one without an enumerator, so a
// switch over it needs a default branch.
enum class ErrorCodes : int32_t {
  kSuccess = 0,
  kErrorUndefined = -2,
  kErrorNotEnoughSats = -4,
  kErrorAssdataMissing = -8,
  kErrorMethodNotSupported = -9,
  kErrorNotAccomplishedGpsTimingCell = -10,
  kErrorNotEnoughGanssSats = -13,
  kErrorGanssAssdataMissing = -14,
};

// Unknown is -1 because 0 is a real choice in both protocol fields. Clearing the struct to zero
// bytes would turn "unknown" into control plane over RRLP.
struct SessionInfo {
  int32_t session_protocol = -1;  // -1 unknown, 0 control plane, 1 user plane, 2 user, 3 modem
  int32_t pos_protocol = -1;      // -1 unknown, 0 RRLP, 1 RRC, 2 LPP, 3 CDMA
  uint32_t session_id = 0;
};

struct GpsTOD {
  uint32_t gps_todmsec = 0;
  uint16_t gps_todfrac = 0;
  uint8_t gps_todunc = 0;
};

struct LocationInfo {
  uint32_t gps_tow = 0;
  uint16_t gps_week = 0;
  uint8_t gps_time_uncertainty = 0;
  // Zero means a 2-D fix, so compare with -1 and do not test this for truth.
  int32_t fix_type = -1;  // -1 unknown, 0 2-D, 1 3-D
  // Tells whether gps_tod counts; a gps_tod of all zeros looks the same as a real time of zero.
  uint32_t gps_todpresent = 0;
  GpsTOD gps_tod;
};

struct GanssLocationInfo {
  // The default 0 is also a valid identifier, so it cannot serve as a "not set" mark.
  int32_t time_id = 0;  // 0 to 4
  uint32_t ganss_tod = 0;
  uint16_t ganss_tod_frac = 0;
  uint8_t ganss_tod_uncertainty = 0;
  int32_t fix_type = -1;
  uint16_t reference_gnss = 0;
};

// Coordinates are protocol-encoded integers, not degrees, and must be scaled before use. Zero for
// both is a legal position as well as the default, so whether a point exists has to come from the
// enclosing selector.
struct EllipsoidPoint {
  int32_t latitude = 0;
  int32_t longitude = 0;
};

struct PointUncertainCircle {
  EllipsoidPoint point;
  uint8_t uncertain_radius = 0;
};

struct PointUncertainEllipse {
  EllipsoidPoint point;
  uint8_t semi_major_axis = 0;
  uint8_t semi_minor_axis = 0;
  uint8_t orientation_angle = 0;
  uint8_t confidence = 0;
};

struct PointAltitudeUncertainEllipsoid {
  EllipsoidPoint point;
  uint16_t altitude = 0;
  uint8_t semi_major_axis = 0;
  uint8_t semi_minor_axis = 0;
  uint8_t orientation_angle = 0;
  uint8_t uncertain_altitude = 0;
  uint8_t confidence = 0;
};

struct EllipsoidArc {
  EllipsoidPoint point;
  uint16_t inner_radius = 0;
  uint8_t uncertain_radius = 0;
  uint8_t offset_angle = 0;
  uint8_t included_angle = 0;
  uint8_t confidence = 0;
};

struct PointAltitude {
  EllipsoidPoint point;
  uint16_t altitude = 0;
};

struct Polygon {
  static constexpr size_t kMaxPoints = 15;
  // Bounds the valid prefix of points. The type can hold up to 255 while the array has 15 slots,
  // so check it against kMaxPoints before looping.
  uint8_t no_of_points = 0;
  std::array<EllipsoidPoint, kMaxPoints> points{};
};

// Every shape has its own storage and LocEstimate::shape_type says which one to read; the others
// stay at zero. Member order does not follow the 3GPP codes: code 0 is the bare ellipsoid point,
// declared fifth here.
struct ShapeInfo {
  PointUncertainCircle point_uncertain_circle;
  PointUncertainEllipse point_uncertain_ellipse;
  PointAltitudeUncertainEllipsoid point_altitude_uncertain_ellipsoid;
  EllipsoidArc ellipsoid_arc;
  EllipsoidPoint ellipsoid_point;
  PointAltitude point_altitude;
  Polygon polygon;
  uint8_t no_location = 0;
};

struct LocEstimate {
  int32_t shape_type = 255;  // the 3GPP shape code; 255 no location
  ShapeInfo shape;
};

struct HorizontalVelocity {
  uint16_t bearing = 0;
  uint16_t horizontal_speed = 0;
};

// The vertical speed is an unsigned magnitude, so climb and descent differ only in
// vertical_speed_direction. Copying the speed without it loses the sense of motion.
struct HorizWithVertVelocity {
  uint16_t bearing = 0;
  uint16_t horizontal_speed = 0;
  uint8_t vertical_speed = 0;
  uint8_t vertical_speed_direction = 0;
};

struct HorizWithUncertaintyVelocity {
  uint16_t bearing = 0;
  uint16_t horizontal_speed = 0;
  uint8_t uncertainty_speed = 0;
};

struct HorizWithVertUncertaintyVelocity {
  uint16_t bearing = 0;
  uint16_t horizontal_speed = 0;
  uint8_t vertical_speed = 0;
  uint8_t vertical_speed_direction = 0;
  uint8_t horiz_uncertainty_speed = 0;
  uint8_t vert_uncertainty_speed = 0;
};

struct VelocityInfo {
  HorizontalVelocity _horizontal;
  HorizWithVertVelocity _horiz_with_vert;
  HorizWithUncertaintyVelocity _horiz_with_uncertainty;
  HorizWithVertUncertaintyVelocity _horiz_with_vert_uncertainty;
};

struct VelocityEstimate {
  int32_t velocity_type = 255;  // 0 to 3; 255 invalid
  VelocityInfo velocity;
};

// A default-constructed report already says kSuccess while its shape and velocity types are both
// 255. Success alone therefore does not prove that a position is present; test shape_type as well.
struct PositionReport {
  ErrorCodes result = ErrorCodes::kSuccess;
  // Wider than the uint8_t response_type of the other reports, so moving a value from here to one
  // of them narrows it.
  int32_t response_type = 0;
  SessionInfo session_info;
  LocationInfo location_info;
  GanssLocationInfo ganss_location_info;
  LocEstimate loc_estimate;
  VelocityEstimate velocity_estimate;
  int32_t technology_source = 0;
};

struct GpsMeasurementElement {
  int16_t doppler = 0;
  uint16_t whole_chips = 0;
  uint16_t frac_chips = 0;
  uint8_t satellite_id = 0;
  uint8_t cn_ratio = 0;
  uint8_t pseudo_range_rms_error = 0;
  int32_t multi_path = 0;  // 0 to 4
  uint32_t code_phase = 0;
  uint8_t integer_code_phase = 0;
};

// One wide value split into most and least significant 32-bit parts; "ms" is not milliseconds. To
// join them, widen ms_part to 64 bits before shifting it by 32: parts 1 and 2 give 4294967298.
struct ClsGpsCellTime {
  uint32_t ms_part = 0;
  uint32_t ls_part = 0;
};

struct ClsUtranCellTime {
  ClsGpsCellTime utran_gps_timing_cell_frames;
  uint16_t ref_cell_sfn = 0;
  uint16_t ref_cell_psc = 0;
  uint16_t round_trip_time = 0;
  int32_t modem_state = -1;  // -1 unknown, 0 CELL_DCH, 1 CELL_FACH, 2 invalid
};

struct UtranGpsTimeMeasured {
  ClsUtranCellTime ue_utran_cell_time;
  ClsGpsCellTime gps_umts_time_difference;
};

struct GeranGpsTimeMeasuredBased {
  uint32_t ref_frame_msb = 0;
  uint8_t gps_tow_subms = 0;
};

struct GeranGpsTimeMeasuredAssisted {
  uint32_t ref_frame_msb = 0;
  uint8_t delta_tow = 0;
};

// The selector is gps_time_measured_type. GERAN has two candidate members, which that one network
// type does not tell apart, and E-UTRAN and CDMA have none here.
struct GpsTimeMeasured {
  UtranGpsTimeMeasured utran_time;
  GeranGpsTimeMeasuredBased geran_time_based;
  GeranGpsTimeMeasuredAssisted geran_time_assisted;
};

// Network types of measured cell time: 0 invalid, 1 GERAN, 2 UTRAN, 3 E-UTRAN, 4 CDMA.
struct GpsTimeMeasuredParams {
  int32_t gps_time_measured_type = 0;
  GpsTimeMeasured gps_time_measured;
};

struct GpsMeasurements {
  static constexpr size_t kMaxMeasurements = 16;
  uint32_t gps_tow = 0;
  uint16_t gps_week = 0;
  uint8_t gps_time_uncertainty = 0;
  // Number of leading entries of measurements that are filled, at most kMaxMeasurements (16).
  uint8_t nr_of_sats = 0;
  std::array<GpsMeasurementElement, kMaxMeasurements> measurements{};
  GpsTimeMeasuredParams measured_time_params;
  uint8_t code_phase_ambiguity = 0;
  uint32_t gps_todpresent = 0;
  GpsTOD gps_tod;
};

// The flag keeps leading zeros that an integer drops: mnc 1 is "01" with three_digit_mnc at 0 and
// "001" when it is set. Compare both fields when matching networks.
struct Plmn {
  uint16_t mcc = 0;
  uint16_t mnc = 0;
  uint32_t three_digit_mnc = 0;
};

struct CellInfo {
  uint32_t cell_info_present = 0;
  uint16_t lac = 0;
  uint32_t cell_id = 0;
  Plmn plmn;
};

struct UtranGanssTimeMeasured {
  uint64_t utran_timing_of_cell_frames = 0;
  uint16_t ref_sfn = 0;
  uint16_t ref_psc = 0;
  CellInfo cell_info;
};

struct GeranGanssTimeMeasured {
  uint8_t ref_frame_msb = 0;
  uint16_t ref_frame_number = 0;
  CellInfo cell_info;
};

struct ClsEutranCell {
  uint16_t physical_cell_id = 0;
  uint32_t earfcn = 0;
  uint16_t sfn = 0;
  uint32_t cgi_info_present = 0;
  Plmn plmn;
  uint32_t eutran_cell_id = 0;
  uint16_t sec_from_frame_start = 0;
  uint32_t frac_sec_from_frame_start = 0;
  int8_t frame_drift = 0;
  uint8_t ref_time_uncertainty = 0;
  uint32_t bs_align = 0;
};

// Members are not in network-type order: UTRAN, declared first, is type 2 and GERAN is type 1.
// Select by name, never by position.
struct GanssTimeMeasured {
  UtranGanssTimeMeasured utran_time;
  GeranGanssTimeMeasured geran_time;
  ClsEutranCell eutran_time;
};

struct GanssTimeMeasuredParams {
  int32_t ganss_time_measured_type = 0;
  GanssTimeMeasured ganss_time_measured;
};

struct GanssMeasurementElement {
  int16_t doppler = 0;
  uint8_t satellite_id = 0;
  uint8_t cn_ratio = 0;
  uint8_t pseudo_range_rms_error = 0;
  int32_t multi_path = 0;  // 0 to 4
  uint32_t code_phase = 0;
  uint8_t integer_code_phase = 0;
  uint8_t carrier_quality_ind = 0;
  uint32_t adr = 0;
};

struct GanssSignalMeasurementInfo {
  static constexpr size_t kMaxMeasurements = 32;
  uint8_t signal_id = 0;
  uint8_t code_phase_ambiguity = 0;
  uint8_t measurement_count = 0;
  std::array<GanssMeasurementElement, kMaxMeasurements> measurement{};
};

struct GanssMeasurementsForSingleGanss {
  int32_t ganss_id = 0;  // 0 to 5
  GanssSignalMeasurementInfo signal_measurement_info;
};

struct GanssMeasurements {
  int32_t time_id = 0;  // 0 to 4
  uint32_t ganss_tod = 0;
  uint16_t ganss_tod_frac = 0;
  uint8_t tod_delta = 0;
  uint8_t ganss_tod_uncertainity = 0;
  GanssTimeMeasuredParams measured_time_params;
  uint8_t ganss_measurements_count = 0;
  // A single element, not an array, so ganss_measurements_count must not be used to index from it.
  // The satellites inside are bounded by measurement_count of the nested signal record.
  GanssMeasurementsForSingleGanss ganss_measurement;
};

struct MeasurementReport {
  ErrorCodes result = ErrorCodes::kSuccess;
  uint8_t response_type = 0;
  SessionInfo session_info;
  GpsMeasurements gps_measurements;
  GanssMeasurements ganss_measurements;
  uint32_t more_ganss_measurements = 0;
  bool is_meas_in_cdma_time = false;
};

// sat_id and iode are parallel arrays under one count: with num_of_sats at 2, satellite sat_id[1]
// goes with iode[1] and later slots mean nothing. Reordering or filtering one array requires the
// same change to the other.
struct GpsAssistanceRequest {
  static constexpr size_t kMaxSats = 15;
  uint16_t aid_mask = 0;
  uint16_t g_week = 0;
  uint8_t g_toe = 0;
  uint8_t num_of_sats = 0;
  std::array<uint8_t, kMaxSats> sat_id{};
  std::array<uint8_t, kMaxSats> iode{};
  uint8_t toe_limit = 0;
};

struct GanssTimeModelElem {
  uint8_t ganss_to_ids = 0;
  uint32_t delta_t = 0;
};

struct GanssDataBitAssist {
  static constexpr size_t kMaxSats = 15;
  uint32_t ganss_tod = 0;
  uint16_t ganss_tod_frac = 0;
  uint8_t ganss_signal_id = 0;
  uint8_t ganss_data_bit_interval_k = 0;
  uint8_t ganss_data_bit_no_of_sats = 0;
  std::array<uint8_t, kMaxSats> ganss_sat_id_info{};
};

struct GanssStoredSatDataElem {
  uint8_t ganss_sat_id = 0;
  uint16_t ganss_sat_iod = 0;
};

// Each satellite is kept together with its issue of data in one element, unlike the parallel
// arrays of GpsAssistanceRequest, so entries can be moved whole.
struct GanssNavModelAddData {
  static constexpr size_t kMaxSats = 15;
  uint16_t ganss_week_day = 0;
  uint8_t ganss_toe = 0;
  uint8_t ganss_ttoe_limit = 0;
  uint8_t ganss_sat_related_data_info_array_count = 0;
  std::array<GanssStoredSatDataElem, kMaxSats> ganss_sat_related_data_info_array{};
};

struct GanssAddAssistDataChoices {
  uint8_t ganss_orbit_model_id = 0;
  uint8_t ganss_clock_model_id = 0;
  uint8_t ganss_utc_model_id = 0;
  uint8_t ganss_almanac_model_id = 0;
};

struct GanssAidRequestPerGanss {
  static constexpr size_t kMaxTimeModels = 15;
  int32_t ganss_id = 0;  // LCS GANSS identifier, 0 to 5
  uint16_t ganss_generic_aid_mask = 0;
  uint8_t ganss_time_model_info_array_count = 0;
  std::array<GanssTimeModelElem, kMaxTimeModels> ganss_time_model_info_array{};
  GanssDataBitAssist ganss_data_bit_assist;
  GanssNavModelAddData ganss_nav_model_add_data;
  GanssAddAssistDataChoices ganss_add_assist_data_choices;
};

// The two arrays have separate counts, each at most kMaxEntries. An entry is identified by its
// ganss_id, not by its index, and an unused slot reads as identifier 0, which is valid; only the
// count shows where the data ends.
struct GanssAssistanceRequest {
  static constexpr size_t kMaxEntries = 8;
  uint8_t ganss_common_aid_mask = 0;
  uint8_t ganss_time_req_pref_info_array_count = 0;
  std::array<int32_t, kMaxEntries> ganss_time_req_pref_info_array{};  // LCS GANSS identifiers
  uint32_t glonass_not_of_leap_sec_requested = 0;
  uint8_t ganss_add_ionos_model = 0;
  uint8_t ganss_aid_data_req_array_count = 0;
  std::array<GanssAidRequestPerGanss, kMaxEntries> ganss_aid_data_req_array{};
};

struct AssistanceNeededReport {
  ErrorCodes result = ErrorCodes::kSuccess;
  uint8_t response_type = 0;
  SessionInfo session_info;
  GpsAssistanceRequest assistance_request;
  GanssAssistanceRequest ganss_assistance_request;
};

struct Is801VelocityInfo {
  uint16_t horz = 0;
  uint16_t heading = 0;
  uint8_t vertical = 0;
};

struct Is801ClockInfo {
  uint32_t bias = 0;
  uint16_t drift = 0;
};

struct Is801HeightInfo {
  uint16_t altitude = 0;
  uint8_t altitude_unc = 0;
};

// Latitude and longitude are unsigned here but signed in EllipsoidPoint, so a direct copy would
// turn -1 into 4294967295. Velocity, clock and altitude each count only when the matching included
// flag is true; otherwise their zeros are just defaults.
struct Is801LocationInd {
  uint32_t latitude = 0;
  uint32_t longitude = 0;
  uint8_t loc_unc_ang = 0;
  uint8_t loc_unc_a = 0;
  uint8_t loc_unc_p = 0;
  int32_t fix_type = -1;
  bool velocity_included = false;
  Is801VelocityInfo velocity;
  bool clock_included = false;
  Is801ClockInfo clock;
  bool altitude_included = false;
  Is801HeightInfo altitude;
};

struct MeasurementReportWithEstimate {
  ErrorCodes result = ErrorCodes::kSuccess;
  uint8_t response_type = 0;
  SessionInfo session_info;
  GpsMeasurements gps_measurements;
  Is801LocationInd location_indication;
  int32_t aflt_action = 0;  // 0 to 2
  // Stored outside gps_measurements, so code that passes on only the nested measurements must
  // carry this flag along too.
  bool is_meas_in_cdma_time = false;
};

// The engine's ask for fine-time assistance of a network type.
struct CellFTAssistanceRequest {
  int32_t network_type = 0;
};

}  // namespace gnss::Emergency::Cplane
