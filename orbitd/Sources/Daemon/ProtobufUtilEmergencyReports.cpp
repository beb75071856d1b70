// ProtobufUtil::toProtobuf of the emergency reports the engine produces.
// Every field is set and every sub-message filled, whatever the record marks
// as present; fixed arrays are sent whole.

#include "orbitd/Sources/Daemon/ProtobufUtil.h"

namespace ProtobufUtil {

namespace em = proto::gnss::Emergency;
namespace cp = gnss::Emergency::Cplane;
namespace supl = gnss::Emergency::Supl;

namespace {

// value + offset when value lies in [low, high]; else the enumeration's 0,
// its "not set" value.
template <typename Enum>
Enum shifted(int32_t value, int32_t low, int32_t high, int32_t offset) {
  return value >= low && value <= high ? static_cast<Enum>(value + offset) : static_cast<Enum>(0);
}

em::PositionMethod positionMethod(int32_t v) { return shifted<em::PositionMethod>(v, 0, 16, 1); }
em::PositionSession positionSession(int32_t v) { return shifted<em::PositionSession>(v, 0, 2, 1); }
em::PositionProtocol positionProtocol(int32_t v) { return shifted<em::PositionProtocol>(v, 0, 4, 1); }
em::PositionReqType positionReqType(int32_t v) { return shifted<em::PositionReqType>(v, 0, 6, 1); }
em::EndCause endCause(int32_t v) { return shifted<em::EndCause>(v, 0, 22, 1); }
em::TriggerType triggerType(int32_t v) { return shifted<em::TriggerType>(v, 0, 2, 1); }
em::SLPAddressType slpAddressType(int32_t v) { return shifted<em::SLPAddressType>(v, 0, 3, 1); }
em::FixType fixType(int32_t v) { return shifted<em::FixType>(v, -1, 1, 2); }
em::GnssTimeId gnssTimeId(int32_t v) { return shifted<em::GnssTimeId>(v, 0, 4, 1); }
em::MultipathIndicator multipath(int32_t v) { return shifted<em::MultipathIndicator>(v, 0, 4, 1); }
em::GanssId ganssId(int32_t v) { return shifted<em::GanssId>(v, 0, 5, 1); }
em::LcsGanssId lcsGanssId(int32_t v) { return shifted<em::LcsGanssId>(v, 0, 5, 1); }
em::ClsModemState modemState(int32_t v) { return shifted<em::ClsModemState>(v, -1, 2, 2); }
em::AfltAction afltAction(int32_t v) { return shifted<em::AfltAction>(v, 0, 2, 1); }

em::SessionErrorCode sessionErrorCode(int32_t v) {
  switch (v) {
    case 0: return em::SessionErrorCode_kUnknown;
    case 1: return em::SessionErrorCode_kSuccess;
    case 2: return em::SessionErrorCode_kUeAbort;
    case 3: return em::SessionErrorCode_kNetworkAbort;
    default: return shifted<em::SessionErrorCode>(v, 5, 16, 0);
  }
}

// The engine's value is the 3GPP shape code.
em::ShapeType shapeType(int32_t v) {
  switch (v) {
    case 0: return em::ShapeType_kShapeTypeEllipsoidPoint;
    case 1: return em::ShapeType_kShapeTypePointUncertainCircle;
    case 3: return em::ShapeType_kShapeTypePointUncertainEllipse;
    case 5: return em::ShapeType_kShapeTypePolygon;
    case 8: return em::ShapeType_kShapeTypePointAltitude;
    case 9: return em::ShapeType_kShapeTypePointAltitudeUncertainEllipsoid;
    case 10: return em::ShapeType_kShapeTypeEllipsoidArc;
    case 255: return em::ShapeType_kShapeTypeNoLocation;
    default: return em::ShapeType_PROTOBUF_DEFAULT;
  }
}

em::VelocityType velocityType(int32_t v) {
  if (v == 255) return em::VelocityType_kVelocityTypeInvalid;
  return shifted<em::VelocityType>(v, 0, 3, 1);
}

// Network type of measured cell time.
em::ClsNetworkType networkType(int32_t v) {
  switch (v) {
    case 0: return em::ClsNetworkType_kClsInvalidNetwork;
    case 1: return em::ClsNetworkType_kClsGeranNetwork;
    case 2: return em::ClsNetworkType_kClsUtranNetwork;
    case 3: return em::ClsNetworkType_kClsEutranNetwork;
    case 4: return em::ClsNetworkType_kClsCdmaNetwork;
    default: return em::ClsNetworkType_PROTOBUF_DEFAULT;
  }
}

void slpAddressToProtobuf(const supl::SLPAddress& in, em::SLPAddress* out) {
  out->set_is_valid(in.is_valid);
  out->set_slp_address_type(slpAddressType(in.slp_address_type));
  out->set_f_qdn(in.f_qdn);
  for (uint8_t byte : in._ipaddress) out->add__ipaddress(byte);
}

void gpsTodToProtobuf(const cp::GpsTOD& in, em::GpsTOD* out) {
  out->set_gps_todmsec(in.gps_todmsec);
  out->set_gps_todfrac(in.gps_todfrac);
  out->set_gps_todunc(in.gps_todunc);
}

void pointToProtobuf(const cp::EllipsoidPoint& in, em::EllipsoidPoint* out) {
  out->set_latitude(in.latitude);
  out->set_longitude(in.longitude);
}

void shapeToProtobuf(const cp::ShapeInfo& in, em::ShapeInfo* out) {
  em::PointUncertainCircle* circle = out->mutable_point_uncertain_circle();
  pointToProtobuf(in.point_uncertain_circle.point, circle->mutable_point());
  circle->set_uncertain_radius(in.point_uncertain_circle.uncertain_radius);

  const cp::PointUncertainEllipse& e = in.point_uncertain_ellipse;
  em::PointUncertainEllipse* ellipse = out->mutable_point_uncertain_ellipse();
  pointToProtobuf(e.point, ellipse->mutable_point());
  ellipse->set_semi_major_axis(e.semi_major_axis);
  ellipse->set_semi_minor_axis(e.semi_minor_axis);
  ellipse->set_orientation_angle(e.orientation_angle);
  ellipse->set_confidence(e.confidence);

  const cp::PointAltitudeUncertainEllipsoid& a = in.point_altitude_uncertain_ellipsoid;
  em::PointAltitudeUncertainEllipsoid* ellipsoid = out->mutable_point_altitude_uncertain_ellipsoid();
  pointToProtobuf(a.point, ellipsoid->mutable_point());
  ellipsoid->set_altitude(a.altitude);
  ellipsoid->set_semi_major_axis(a.semi_major_axis);
  ellipsoid->set_semi_minor_axis(a.semi_minor_axis);
  ellipsoid->set_orientation_angle(a.orientation_angle);
  ellipsoid->set_uncertain_altitude(a.uncertain_altitude);
  ellipsoid->set_confidence(a.confidence);

  const cp::EllipsoidArc& r = in.ellipsoid_arc;
  em::EllipsoidArc* arc = out->mutable_ellipsoid_arc();
  pointToProtobuf(r.point, arc->mutable_point());
  arc->set_inner_radius(r.inner_radius);
  arc->set_uncertain_radius(r.uncertain_radius);
  arc->set_offset_angle(r.offset_angle);
  arc->set_included_angle(r.included_angle);
  arc->set_confidence(r.confidence);

  pointToProtobuf(in.ellipsoid_point, out->mutable_ellipsoid_point());

  em::PointAltitude* pointAltitude = out->mutable_point_altitude();
  pointToProtobuf(in.point_altitude.point, pointAltitude->mutable_point());
  pointAltitude->set_altitude(in.point_altitude.altitude);

  em::Polygon* polygon = out->mutable_polygon();
  polygon->set_no_of_points(in.polygon.no_of_points);
  for (const cp::EllipsoidPoint& point : in.polygon.points) pointToProtobuf(point, polygon->add_points());

  out->set_no_location(in.no_location);
}

void velocityToProtobuf(const cp::VelocityInfo& in, em::VelocityInfo* out) {
  em::HorizontalVelocity* h = out->mutable__horizontal();
  h->set_bearing(in._horizontal.bearing);
  h->set_horizontal_speed(in._horizontal.horizontal_speed);

  em::HorizWithVertVelocity* hv = out->mutable__horiz_with_vert();
  hv->set_bearing(in._horiz_with_vert.bearing);
  hv->set_horizontal_speed(in._horiz_with_vert.horizontal_speed);
  hv->set_vertical_speed(in._horiz_with_vert.vertical_speed);
  hv->set_vertical_speed_direction(in._horiz_with_vert.vertical_speed_direction);

  em::HorizWithUncertaintyVelocity* hu = out->mutable__horiz_with_uncertainty();
  hu->set_bearing(in._horiz_with_uncertainty.bearing);
  hu->set_horizontal_speed(in._horiz_with_uncertainty.horizontal_speed);
  hu->set_uncertainty_speed(in._horiz_with_uncertainty.uncertainty_speed);

  const cp::HorizWithVertUncertaintyVelocity& v = in._horiz_with_vert_uncertainty;
  em::HorizWithVertUncertaintyVelocity* hvu = out->mutable__horiz_with_vert_uncertainty();
  hvu->set_bearing(v.bearing);
  hvu->set_horizontal_speed(v.horizontal_speed);
  hvu->set_vertical_speed(v.vertical_speed);
  hvu->set_vertical_speed_direction(v.vertical_speed_direction);
  hvu->set_horiz_uncertainty_speed(v.horiz_uncertainty_speed);
  hvu->set_vert_uncertainty_speed(v.vert_uncertainty_speed);
}

void gpsCellTimeToProtobuf(const cp::ClsGpsCellTime& in, em::ClsGpsCellTime* out) {
  out->set_ms_part(in.ms_part);
  out->set_ls_part(in.ls_part);
}

void plmnToProtobuf(const cp::Plmn& in, em::Plmn* out) {
  out->set_mcc(in.mcc);
  out->set_mnc(in.mnc);
  out->set_three_digit_mnc(in.three_digit_mnc);
}

void cellInfoToProtobuf(const cp::CellInfo& in, em::CellInfo* out) {
  out->set_cell_info_present(in.cell_info_present);
  out->set_lac(in.lac);
  out->set_cell_id(in.cell_id);
  plmnToProtobuf(in.plmn, out->mutable_plmn());
}

void eutranCellToProtobuf(const cp::ClsEutranCell& in, em::ClsEutranCell* out) {
  out->set_physical_cell_id(in.physical_cell_id);
  out->set_earfcn(in.earfcn);
  out->set_sfn(in.sfn);
  out->set_cgi_info_present(in.cgi_info_present);
  plmnToProtobuf(in.plmn, out->mutable_plmn());
  out->set_eutran_cell_id(in.eutran_cell_id);
  out->set_sec_from_frame_start(in.sec_from_frame_start);
  out->set_frac_sec_from_frame_start(in.frac_sec_from_frame_start);
  out->set_frame_drift(in.frame_drift);
  out->set_ref_time_uncertainty(in.ref_time_uncertainty);
  out->set_bs_align(in.bs_align);
}

}  // namespace

bool toProtobuf(const gnss::Emergency::SummaryReport& r, em::SummaryReport* out) {
  if (out == nullptr) return false;
  out->set_latitude_degrees(r.latitude_degrees);
  out->set_longitude_degrees(r.longitude_degrees);
  out->set_altitude_meters(r.altitude_meters);
  out->set_achieved_horizontal_uncertainty_meters(r.achieved_horizontal_uncertainty_meters);
  out->set_achieved_vertical_uncertainty_meters(r.achieved_vertical_uncertainty_meters);
  out->set_ttff_seconds(r.ttff_seconds);
  out->set_technology_source(r.technology_source);
  out->set_method_type(positionMethod(r.method_type));
  out->set_session_type(positionSession(r.session_type));
  out->set_protocol_type(positionProtocol(r.protocol_type));
  out->set_requested_response_timeout_seconds(r.requested_response_timeout_seconds);
  out->set_requested_horizontal_accuracy_meters(r.requested_horizontal_accuracy_meters);
  out->set_requested_vertical_accuracy_meters(r.requested_vertical_accuracy_meters);
  out->set_pos_req_type(positionReqType(r.pos_req_type));
  out->set_error_code(sessionErrorCode(r.error_code));
  out->set_helo_enabled(r.helo_enabled);
  out->set_helo_injected(r.helo_injected);
  out->set_assistance_used(r.assistance_used);
  out->set_session_id(r.session_id);
  return true;
}

bool toProtobuf(const supl::Init& init, em::Init* out) {
  if (out == nullptr) return false;
  out->set_pos_method(positionMethod(init.pos_method));
  em::QoP* qop = out->mutable_qop();
  qop->set_is_valid(init.qop.is_valid);
  qop->set_horizontal_accuracy(init.qop.horizontal_accuracy);
  qop->set_vertical_accuracy(init.qop.vertical_accuracy);
  qop->set_max_location_age(init.qop.max_location_age);
  qop->set_delay(init.qop.delay);
  slpAddressToProtobuf(init.slp_address, out->mutable_slp_address());
  em::Notification* notification = out->mutable_notification();
  notification->set_is_valid(init.notification.is_valid);
  notification->set_emergency_call_location_present(init.notification.emergency_call_location_present);
  em::SuplInitVer2Extension* extension = out->mutable_supl_initv2_extension();
  slpAddressToProtobuf(init.supl_initv2_extension.e_slpaddress, extension->mutable_e_slpaddress());
  extension->set_trigger_type(triggerType(init.supl_initv2_extension.trigger_type));
  return true;
}

bool toProtobuf(const supl::SessionStatus& s, em::SessionStatus* out) {
  if (out == nullptr) return false;
  out->set_session_id(s.session_id);
  out->set_pos_method(positionMethod(s.pos_method));
  out->set_status(toProtobuf(s.status));
  out->set_end_cause(endCause(s.end_cause));
  out->set_horz_accuracy_requested(s.horz_accuracy_requested);
  out->set_lat(s.lat);
  out->set_lon(s.lon);
  out->set_alt(s.alt);
  out->set_unc_semi_major(s.unc_semi_major);
  out->set_unc_semi_minor(s.unc_semi_minor);
  out->set_unc_alt(s.unc_alt);
  out->set_eph_provided(s.eph_provided);
  out->set_reference_time_provided(s.reference_time_provided);
  out->set_reference_location_provided(s.reference_location_provided);
  em::NetworkReferenceLocation* location = out->mutable_nw_ref_location();
  location->set_latitude_degrees(s.nw_ref_location.latitude_degrees);
  location->set_longitude_degrees(s.nw_ref_location.longitude_degrees);
  location->set_altitude_meters(s.nw_ref_location.altitude_meters);
  location->set_ver_uncert_meters(s.nw_ref_location.ver_uncert_meters);
  location->set_horz_uncert_meters(s.nw_ref_location.horz_uncert_meters);
  location->set_horz_confidence(s.nw_ref_location.horz_confidence);
  location->set_vert_confidence(s.nw_ref_location.vert_confidence);
  em::NetworkReferenceTime* time = out->mutable_nw_ref_time();
  time->set_gps_tow_seconds(s.nw_ref_time.gps_tow_seconds);
  time->set_gps_week(s.nw_ref_time.gps_week);
  time->set_gps_time_uncertainty(s.nw_ref_time.gps_time_uncertainty);
  return true;
}

bool toProtobuf(const cp::SessionInfo& info, em::SessionInfo* out) {
  if (out == nullptr) return false;
  out->set_session_protocol(shifted<em::SessionProtocol>(info.session_protocol, -1, 3, 2));
  out->set_pos_protocol(shifted<em::PosProtocol>(info.pos_protocol, -1, 3, 2));
  out->set_session_id(info.session_id);
  return true;
}

bool toProtobuf(const cp::PositionReport& r, em::PositionReport* out) {
  if (out == nullptr) return false;
  out->set_result(toProtobuf(r.result));
  out->set_response_type(r.response_type);
  toProtobuf(r.session_info, out->mutable_session_info());

  em::LocationInfo* location = out->mutable_location_info();
  location->set_gps_tow(r.location_info.gps_tow);
  location->set_gps_week(r.location_info.gps_week);
  location->set_gps_time_uncertainty(r.location_info.gps_time_uncertainty);
  location->set_fix_type(fixType(r.location_info.fix_type));
  location->set_gps_todpresent(r.location_info.gps_todpresent);
  gpsTodToProtobuf(r.location_info.gps_tod, location->mutable_gps_tod());

  const cp::GanssLocationInfo& g = r.ganss_location_info;
  em::GanssLocationInfo* ganss = out->mutable_ganss_location_info();
  ganss->set_time_id(gnssTimeId(g.time_id));
  ganss->set_ganss_tod(g.ganss_tod);
  ganss->set_ganss_tod_frac(g.ganss_tod_frac);
  ganss->set_ganss_tod_uncertainty(g.ganss_tod_uncertainty);
  ganss->set_fix_type(fixType(g.fix_type));
  ganss->set_reference_gnss(g.reference_gnss);

  em::LocEstimate* estimate = out->mutable_loc_estimate();
  estimate->set_shape_type(shapeType(r.loc_estimate.shape_type));
  shapeToProtobuf(r.loc_estimate.shape, estimate->mutable_shape());

  em::VelocityEstimate* velocity = out->mutable_velocity_estimate();
  velocity->set_velocity_type(velocityType(r.velocity_estimate.velocity_type));
  velocityToProtobuf(r.velocity_estimate.velocity, velocity->mutable_velocity());

  out->set_technology_source(r.technology_source);
  return true;
}

bool toProtobuf(const cp::GpsMeasurements& m, em::GpsMeasurements* out) {
  if (out == nullptr) return false;
  out->set_gps_tow(m.gps_tow);
  out->set_gps_week(m.gps_week);
  out->set_gps_time_uncertainty(m.gps_time_uncertainty);
  out->set_nr_of_sats(m.nr_of_sats);
  for (const cp::GpsMeasurementElement& e : m.measurements) {
    em::GpsMeasurementElement* element = out->add_measurements();
    element->set_doppler(e.doppler);
    element->set_whole_chips(e.whole_chips);
    element->set_frac_chips(e.frac_chips);
    element->set_satellite_id(e.satellite_id);
    element->set_cn_ratio(e.cn_ratio);
    element->set_pseudo_range_rms_error(e.pseudo_range_rms_error);
    element->set_multi_path(multipath(e.multi_path));
    element->set_code_phase(e.code_phase);
    element->set_integer_code_phase(e.integer_code_phase);
  }

  const cp::GpsTimeMeasuredParams& p = m.measured_time_params;
  em::GpsTimeMeasuredParams* params = out->mutable_measured_time_params();
  params->set_gps_time_measured_type(networkType(p.gps_time_measured_type));
  em::GpsTimeMeasured* measured = params->mutable_gps_time_measured();
  em::UtranGpsTimeMeasured* utran = measured->mutable_utran_time();
  const cp::ClsUtranCellTime& cell = p.gps_time_measured.utran_time.ue_utran_cell_time;
  em::ClsUtranCellTime* cellTime = utran->mutable_ue_utran_cell_time();
  gpsCellTimeToProtobuf(cell.utran_gps_timing_cell_frames,
                        cellTime->mutable_utran_gps_timing_cell_frames());
  cellTime->set_ref_cell_sfn(cell.ref_cell_sfn);
  cellTime->set_ref_cell_psc(cell.ref_cell_psc);
  cellTime->set_round_trip_time(cell.round_trip_time);
  cellTime->set_modem_state(modemState(cell.modem_state));
  gpsCellTimeToProtobuf(p.gps_time_measured.utran_time.gps_umts_time_difference,
                        utran->mutable_gps_umts_time_difference());
  em::GeranGpsTimeMeasuredBased* based = measured->mutable_geran_time_based();
  based->set_ref_frame_msb(p.gps_time_measured.geran_time_based.ref_frame_msb);
  based->set_gps_tow_subms(p.gps_time_measured.geran_time_based.gps_tow_subms);
  em::GeranGpsTimeMeasuredAssisted* assisted = measured->mutable_geran_time_assisted();
  assisted->set_ref_frame_msb(p.gps_time_measured.geran_time_assisted.ref_frame_msb);
  assisted->set_delta_tow(p.gps_time_measured.geran_time_assisted.delta_tow);

  out->set_code_phase_ambiguity(m.code_phase_ambiguity);
  out->set_gps_todpresent(m.gps_todpresent);
  gpsTodToProtobuf(m.gps_tod, out->mutable_gps_tod());
  return true;
}

bool toProtobuf(const cp::GanssMeasurements& m, em::GanssMeasurements* out) {
  if (out == nullptr) return false;
  out->set_time_id(gnssTimeId(m.time_id));
  out->set_ganss_tod(m.ganss_tod);
  out->set_ganss_tod_frac(m.ganss_tod_frac);
  out->set_tod_delta(m.tod_delta);
  out->set_ganss_tod_uncertainity(m.ganss_tod_uncertainity);

  const cp::GanssTimeMeasuredParams& p = m.measured_time_params;
  em::GanssTimeMeasuredParams* params = out->mutable_measured_time_params();
  params->set_ganss_time_measured_type(networkType(p.ganss_time_measured_type));
  em::GanssTimeMeasured* measured = params->mutable_ganss_time_measured();
  em::UtranGanssTimeMeasured* utran = measured->mutable_utran_time();
  utran->set_utran_timing_of_cell_frames(p.ganss_time_measured.utran_time.utran_timing_of_cell_frames);
  utran->set_ref_sfn(p.ganss_time_measured.utran_time.ref_sfn);
  utran->set_ref_psc(p.ganss_time_measured.utran_time.ref_psc);
  cellInfoToProtobuf(p.ganss_time_measured.utran_time.cell_info, utran->mutable_cell_info());
  em::GeranGanssTimeMeasured* geran = measured->mutable_geran_time();
  geran->set_ref_frame_msb(p.ganss_time_measured.geran_time.ref_frame_msb);
  geran->set_ref_frame_number(p.ganss_time_measured.geran_time.ref_frame_number);
  cellInfoToProtobuf(p.ganss_time_measured.geran_time.cell_info, geran->mutable_cell_info());
  eutranCellToProtobuf(p.ganss_time_measured.eutran_time, measured->mutable_eutran_time());

  out->set_ganss_measurements_count(m.ganss_measurements_count);
  em::GanssMeasurementsForSingleGanss* single = out->mutable_ganss_measurement();
  single->set_ganss_id(ganssId(m.ganss_measurement.ganss_id));
  const cp::GanssSignalMeasurementInfo& s = m.ganss_measurement.signal_measurement_info;
  em::GanssSignalMeasurementInfo* signal = single->mutable_signal_measurement_info();
  signal->set_signal_id(s.signal_id);
  signal->set_code_phase_ambiguity(s.code_phase_ambiguity);
  signal->set_measurement_count(s.measurement_count);
  for (const cp::GanssMeasurementElement& e : s.measurement) {
    em::GanssMeasurementElement* element = signal->add_measurement();
    element->set_doppler(e.doppler);
    element->set_satellite_id(e.satellite_id);
    element->set_cn_ratio(e.cn_ratio);
    element->set_pseudo_range_rms_error(e.pseudo_range_rms_error);
    element->set_multi_path(multipath(e.multi_path));
    element->set_code_phase(e.code_phase);
    element->set_integer_code_phase(e.integer_code_phase);
    element->set_carrier_quality_ind(e.carrier_quality_ind);
    element->set_adr(e.adr);
  }
  return true;
}

bool toProtobuf(const cp::MeasurementReport& r, em::MeasurementReport* out) {
  if (out == nullptr) return false;
  out->set_result(toProtobuf(r.result));
  out->set_response_type(r.response_type);
  toProtobuf(r.session_info, out->mutable_session_info());
  toProtobuf(r.gps_measurements, out->mutable_gps_measurements());
  toProtobuf(r.ganss_measurements, out->mutable_ganss_measurements());
  out->set_more_ganss_measurements(r.more_ganss_measurements);
  out->set_is_meas_in_cdma_time(r.is_meas_in_cdma_time);
  return true;
}

bool toProtobuf(const cp::GpsAssistanceRequest& r, em::GpsAssistanceRequest* out) {
  if (out == nullptr) return false;
  out->set_aid_mask(r.aid_mask);
  out->set_g_week(r.g_week);
  out->set_g_toe(r.g_toe);
  out->set_num_of_sats(r.num_of_sats);
  for (uint8_t id : r.sat_id) out->add_sat_id(id);
  for (uint8_t iode : r.iode) out->add_iode(iode);
  out->set_toe_limit(r.toe_limit);
  return true;
}

bool toProtobuf(const cp::GanssAssistanceRequest& r, em::GanssAssistanceRequest* out) {
  if (out == nullptr) return false;
  out->set_ganss_common_aid_mask(r.ganss_common_aid_mask);
  out->set_ganss_time_req_pref_info_array_count(r.ganss_time_req_pref_info_array_count);
  for (int32_t id : r.ganss_time_req_pref_info_array) {
    out->add_ganss_time_req_pref_info_array(lcsGanssId(id));
  }
  out->set_glonass_not_of_leap_sec_requested(r.glonass_not_of_leap_sec_requested);
  out->set_ganss_add_ionos_model(r.ganss_add_ionos_model);
  out->set_ganss_aid_data_req_array_count(r.ganss_aid_data_req_array_count);
  for (const cp::GanssAidRequestPerGanss& g : r.ganss_aid_data_req_array) {
    em::GanssAidRequestPerGanss* request = out->add_ganss_aid_data_req_array();
    request->set_ganss_id(lcsGanssId(g.ganss_id));
    request->set_ganss_generic_aid_mask(g.ganss_generic_aid_mask);
    request->set_ganss_time_model_info_array_count(g.ganss_time_model_info_array_count);
    for (const cp::GanssTimeModelElem& t : g.ganss_time_model_info_array) {
      em::GanssTimeModelElem* model = request->add_ganss_time_model_info_array();
      model->set_ganss_to_ids(t.ganss_to_ids);
      model->set_delta_t(t.delta_t);
    }
    const cp::GanssDataBitAssist& d = g.ganss_data_bit_assist;
    em::GanssDataBitAssist* bits = request->mutable_ganss_data_bit_assist();
    bits->set_ganss_tod(d.ganss_tod);
    bits->set_ganss_tod_frac(d.ganss_tod_frac);
    bits->set_ganss_signal_id(d.ganss_signal_id);
    bits->set_ganss_data_bit_interval_k(d.ganss_data_bit_interval_k);
    bits->set_ganss_data_bit_no_of_sats(d.ganss_data_bit_no_of_sats);
    for (uint8_t id : d.ganss_sat_id_info) bits->add_ganss_sat_id_info(id);
    const cp::GanssNavModelAddData& n = g.ganss_nav_model_add_data;
    em::GanssNavModelAddData* nav = request->mutable_ganss_nav_model_add_data();
    nav->set_ganss_week_day(n.ganss_week_day);
    nav->set_ganss_toe(n.ganss_toe);
    nav->set_ganss_ttoe_limit(n.ganss_ttoe_limit);
    nav->set_ganss_sat_related_data_info_array_count(n.ganss_sat_related_data_info_array_count);
    for (const cp::GanssStoredSatDataElem& sat : n.ganss_sat_related_data_info_array) {
      em::GanssStoredSatDataElem* stored = nav->add_ganss_sat_related_data_info_array();
      stored->set_ganss_sat_id(sat.ganss_sat_id);
      stored->set_ganss_sat_iod(sat.ganss_sat_iod);
    }
    const cp::GanssAddAssistDataChoices& c = g.ganss_add_assist_data_choices;
    em::GanssAddAssistDataChoices* choices = request->mutable_ganss_add_assist_data_choices();
    choices->set_ganss_orbit_model_id(c.ganss_orbit_model_id);
    choices->set_ganss_clock_model_id(c.ganss_clock_model_id);
    choices->set_ganss_utc_model_id(c.ganss_utc_model_id);
    choices->set_ganss_almanac_model_id(c.ganss_almanac_model_id);
  }
  return true;
}

bool toProtobuf(const cp::AssistanceNeededReport& r, em::AssistanceNeededReport* out) {
  if (out == nullptr) return false;
  out->set_result(toProtobuf(r.result));
  out->set_response_type(r.response_type);
  toProtobuf(r.session_info, out->mutable_session_info());
  toProtobuf(r.assistance_request, out->mutable_assistance_request());
  toProtobuf(r.ganss_assistance_request, out->mutable_ganss_assistance_request());
  return true;
}

bool toProtobuf(const cp::Is801LocationInd& l, em::Is801LocationInd* out) {
  if (out == nullptr) return false;
  out->set_latitude(l.latitude);
  out->set_longitude(l.longitude);
  out->set_loc_unc_ang(l.loc_unc_ang);
  out->set_loc_unc_a(l.loc_unc_a);
  out->set_loc_unc_p(l.loc_unc_p);
  out->set_fix_type(fixType(l.fix_type));
  out->set_velocity_included(l.velocity_included);
  em::Is801VelocityInfo* velocity = out->mutable_velocity();
  velocity->set_horz(l.velocity.horz);
  velocity->set_heading(l.velocity.heading);
  velocity->set_vertical(l.velocity.vertical);
  out->set_clock_included(l.clock_included);
  em::Is801ClockInfo* clock = out->mutable_clock();
  clock->set_bias(l.clock.bias);
  clock->set_drift(l.clock.drift);
  out->set_altitude_included(l.altitude_included);
  em::Is801HeightInfo* height = out->mutable_altitude();
  height->set_altitude(l.altitude.altitude);
  height->set_altitude_unc(l.altitude.altitude_unc);
  return true;
}

bool toProtobuf(const cp::MeasurementReportWithEstimate& r, em::MeasurementReportWithEstimate* out) {
  if (out == nullptr) return false;
  out->set_result(toProtobuf(r.result));
  out->set_response_type(r.response_type);
  toProtobuf(r.session_info, out->mutable_session_info());
  toProtobuf(r.gps_measurements, out->mutable_gps_measurements());
  toProtobuf(r.location_indication, out->mutable_location_indication());
  out->set_aflt_action(afltAction(r.aflt_action));
  out->set_is_meas_in_cdma_time(r.is_meas_in_cdma_time);
  return true;
}

}  // namespace ProtobufUtil
