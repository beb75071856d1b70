// Emergency and receiver-extension conversions: reports sent whole, requests
// written field by field, arrays bounded by the records' capacities.

#include <gtest/gtest.h>

#include "orbitd/Sources/Daemon/ProtobufUtil.h"
#include "orbitd/Tests/ProtoReflection.h"
#include "platform/log/Log.h"

namespace {

namespace em = proto::gnss::Emergency;
namespace cp = gnss::Emergency::Cplane;
namespace supl = gnss::Emergency::Supl;

TEST(ConvertEmergencyReport, PositionReportCarriesEveryShapeAndVelocity) {
  cp::PositionReport report;
  report.result = cp::ErrorCodes::kErrorNotEnoughSats;
  report.session_info.session_protocol = -1;
  report.session_info.pos_protocol = 3;
  report.loc_estimate.shape_type = 255;
  report.loc_estimate.shape.polygon.no_of_points = 3;
  report.loc_estimate.shape.polygon.points[14] = {-5, 6};
  report.loc_estimate.shape.ellipsoid_arc.inner_radius = 700;
  report.loc_estimate.shape.no_location = 1;
  report.velocity_estimate.velocity_type = 255;
  report.velocity_estimate.velocity._horiz_with_vert_uncertainty.vert_uncertainty_speed = 9;
  report.location_info.fix_type = 1;

  em::PositionReport out;
  ASSERT_TRUE(ProtobufUtil::toProtobuf(report, &out));
  EXPECT_TRUE(orbitd::test::absentFields(out).empty());
  EXPECT_EQ(out.result(), em::ErrorCodes_kErrorNotEnoughSats);
  EXPECT_EQ(out.session_info().session_protocol(), em::SessionProtocol_kUnknown);
  EXPECT_EQ(out.session_info().pos_protocol(), em::PosProtocol_kCdma);
  EXPECT_EQ(out.loc_estimate().shape_type(), em::ShapeType_kShapeTypeNoLocation);
  ASSERT_EQ(out.loc_estimate().shape().polygon().points_size(), 15);
  EXPECT_EQ(out.loc_estimate().shape().polygon().no_of_points(), 3u);
  EXPECT_EQ(out.loc_estimate().shape().polygon().points(14).latitude(), -5);
  EXPECT_EQ(out.loc_estimate().shape().ellipsoid_arc().inner_radius(), 700u);
  EXPECT_EQ(out.loc_estimate().shape().no_location(), 1u);
  EXPECT_EQ(out.velocity_estimate().velocity_type(), em::VelocityType_kVelocityTypeInvalid);
  EXPECT_EQ(out.velocity_estimate().velocity()._horiz_with_vert_uncertainty().vert_uncertainty_speed(), 9u);
  EXPECT_EQ(out.location_info().fix_type(), em::FixType_kFixType3d);
  EXPECT_FALSE(ProtobufUtil::toProtobuf(report, static_cast<em::PositionReport*>(nullptr)));
}

TEST(ConvertEmergencyReport, RecordEnumerationMappings) {
  struct Case {
    const char* name;
    int engine;
    int wire;
    std::function<int(int)> convert;
  };
  auto summaryError = [](int v) {
    gnss::Emergency::SummaryReport r;
    r.error_code = v;
    em::SummaryReport out;
    ProtobufUtil::toProtobuf(r, &out);
    return static_cast<int>(out.error_code());
  };
  auto shape = [](int v) {
    cp::PositionReport r;
    r.loc_estimate.shape_type = v;
    em::PositionReport out;
    ProtobufUtil::toProtobuf(r, &out);
    return static_cast<int>(out.loc_estimate().shape_type());
  };
  auto networkType = [](int v) {
    cp::GpsMeasurements r;
    r.measured_time_params.gps_time_measured_type = v;
    em::GpsMeasurements out;
    ProtobufUtil::toProtobuf(r, &out);
    return static_cast<int>(out.measured_time_params().gps_time_measured_type());
  };
  auto modemState = [](int v) {
    cp::GpsMeasurements r;
    r.measured_time_params.gps_time_measured.utran_time.ue_utran_cell_time.modem_state = v;
    em::GpsMeasurements out;
    ProtobufUtil::toProtobuf(r, &out);
    return static_cast<int>(out.measured_time_params().gps_time_measured().utran_time().ue_utran_cell_time().modem_state());
  };
  auto suplStatus = [](int v) {
    supl::SessionStatus r;
    r.status = static_cast<supl::Status>(v);
    r.end_cause = 22;
    r.pos_method = 16;
    em::SessionStatus out;
    ProtobufUtil::toProtobuf(r, &out);
    EXPECT_EQ(out.end_cause(), em::EndCause_kNoSUPLCoverage);
    EXPECT_EQ(out.pos_method(), em::PositionMethod_kSessionInfoQuery);
    return static_cast<int>(out.status());
  };
  auto positionMethod = [](int v) {
    supl::Init r;
    r.pos_method = v;
    em::Init out;
    ProtobufUtil::toProtobuf(r, &out);
    return static_cast<int>(out.pos_method());
  };
  const std::vector<Case> cases = {
      {"summary error 0", 0, 1, summaryError},   {"summary error 3", 3, 4, summaryError},
      {"summary error 4", 4, 0, summaryError},   {"summary error 5", 5, 5, summaryError},
      {"summary error 16", 16, 16, summaryError}, {"summary error 17", 17, 0, summaryError},
      {"shape 0", 0, 1, shape},                  {"shape 3", 3, 3, shape},
      {"shape 10", 10, 7, shape},                {"shape 2", 2, 0, shape},
      {"network 0", 0, 4, networkType},          {"network 4", 4, 5, networkType},
      {"network 5", 5, 0, networkType},          {"modem -1", -1, 1, modemState},
      {"modem 2", 2, 4, modemState},             {"modem 3", 3, 0, modemState},
      {"SUPL status 31", 31, 32, suplStatus},    {"SUPL status 33", 33, 1, suplStatus},
      {"position method 16", 16, 17, positionMethod}, {"position method 17", 17, 0, positionMethod},
      {"position method -1", -1, 0, positionMethod},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.convert(c.engine), c.wire);
  }
}

TEST(ConvertEmergencyReport, FixedArraysAreSentWholeWithTheirCounts) {
  cp::MeasurementReport report;
  report.gps_measurements.nr_of_sats = 3;
  report.gps_measurements.measurements[15].satellite_id = 31;
  report.gps_measurements.measurements[15].multi_path = 4;
  report.ganss_measurements.ganss_measurement.signal_measurement_info.measurement_count = 2;
  report.ganss_measurements.ganss_measurement.signal_measurement_info.measurement[31].adr = 77;
  em::MeasurementReport out;
  ASSERT_TRUE(ProtobufUtil::toProtobuf(report, &out));
  EXPECT_EQ(out.gps_measurements().nr_of_sats(), 3u);
  ASSERT_EQ(out.gps_measurements().measurements_size(), 16);
  EXPECT_EQ(out.gps_measurements().measurements(15).satellite_id(), 31u);
  EXPECT_EQ(out.gps_measurements().measurements(15).multi_path(), em::MultipathIndicator_kMultiPathInvalid);
  const auto& signal = out.ganss_measurements().ganss_measurement().signal_measurement_info();
  EXPECT_EQ(signal.measurement_count(), 2u);
  ASSERT_EQ(signal.measurement_size(), 32);
  EXPECT_EQ(signal.measurement(31).adr(), 77u);

  cp::AssistanceNeededReport needed;
  needed.assistance_request.num_of_sats = 1;
  needed.ganss_assistance_request.ganss_time_req_pref_info_array[7] = 5;
  needed.ganss_assistance_request.ganss_aid_data_req_array[7].ganss_nav_model_add_data
      .ganss_sat_related_data_info_array[14].ganss_sat_iod = 1000;
  em::AssistanceNeededReport neededOut;
  ASSERT_TRUE(ProtobufUtil::toProtobuf(needed, &neededOut));
  EXPECT_EQ(neededOut.assistance_request().sat_id_size(), 15);
  EXPECT_EQ(neededOut.assistance_request().iode_size(), 15);
  const auto& ganss = neededOut.ganss_assistance_request();
  ASSERT_EQ(ganss.ganss_time_req_pref_info_array_size(), 8);
  EXPECT_EQ(ganss.ganss_time_req_pref_info_array(7), em::LcsGanssId_kLcsGanssIdInvalid);
  ASSERT_EQ(ganss.ganss_aid_data_req_array_size(), 8);
  const auto& perGanss = ganss.ganss_aid_data_req_array(7);
  EXPECT_EQ(perGanss.ganss_time_model_info_array_size(), 15);
  EXPECT_EQ(perGanss.ganss_data_bit_assist().ganss_sat_id_info_size(), 15);
  ASSERT_EQ(perGanss.ganss_nav_model_add_data().ganss_sat_related_data_info_array_size(), 15);
  EXPECT_EQ(perGanss.ganss_nav_model_add_data().ganss_sat_related_data_info_array(14).ganss_sat_iod(), 1000u);
}

TEST(ConvertEmergencyReport, EveryFieldIsSetWhateverThePresenceFlags) {
  cp::MeasurementReportWithEstimate withEstimate;  // the included flags stay false
  em::MeasurementReportWithEstimate withEstimateOut;
  ASSERT_TRUE(ProtobufUtil::toProtobuf(withEstimate, &withEstimateOut));
  EXPECT_TRUE(withEstimateOut.location_indication().has_velocity());
  EXPECT_TRUE(withEstimateOut.location_indication().has_clock());
  EXPECT_TRUE(withEstimateOut.location_indication().has_altitude());

  supl::Init init;
  init.slp_address._ipaddress = {10, 0, 0, 255};
  init.supl_initv2_extension.trigger_type = 2;
  em::Init initOut;
  ASSERT_TRUE(ProtobufUtil::toProtobuf(init, &initOut));
  ASSERT_EQ(initOut.slp_address()._ipaddress_size(), 4);
  EXPECT_EQ(initOut.slp_address()._ipaddress(3), 255u);
  EXPECT_EQ(initOut.supl_initv2_extension().trigger_type(), em::TriggerType_kAreaEvent);

  std::vector<const google::protobuf::Message*> messages = {&withEstimateOut, &initOut};
  em::SummaryReport summaryOut;
  ProtobufUtil::toProtobuf(gnss::Emergency::SummaryReport{}, &summaryOut);
  em::SessionStatus statusOut;
  ProtobufUtil::toProtobuf(supl::SessionStatus{}, &statusOut);
  em::AssistanceNeededReport neededOut;
  ProtobufUtil::toProtobuf(cp::AssistanceNeededReport{}, &neededOut);
  em::MeasurementReport measurementOut;
  ProtobufUtil::toProtobuf(cp::MeasurementReport{}, &measurementOut);
  messages.insert(messages.end(), {&summaryOut, &statusOut, &neededOut, &measurementOut});
  for (const google::protobuf::Message* m : messages) {
    SCOPED_TRACE(m->GetTypeName());
    const auto absent = orbitd::test::absentFields(*m);
    EXPECT_TRUE(absent.empty()) << absent.front();
    EXPECT_TRUE(orbitd::test::unlistedEnumValues(*m).empty());
  }
}

// Emergency reports filled from a fixed seed, enumerated members anywhere in
// their type's range: every enumeration value sent is a listed one.
TEST(ConvertEmergencyReport, SeededReportsSetOnlyListedEnumerationValues) {
  uint32_t seed = 7;
  auto any = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 8) % 300) - 20;
  };
  for (int i = 0; i < 1000; ++i) {
    gnss::Emergency::SummaryReport summary;
    summary.method_type = any();
    summary.session_type = any();
    summary.protocol_type = any();
    summary.pos_req_type = any();
    summary.error_code = any();
    supl::SessionStatus status;
    status.status = static_cast<supl::Status>(any());
    status.end_cause = any();
    status.pos_method = any();
    supl::Init init;
    init.slp_address.slp_address_type = any();
    init.supl_initv2_extension.trigger_type = any();
    cp::PositionReport position;
    position.result = static_cast<cp::ErrorCodes>(any());
    position.session_info.session_protocol = any();
    position.session_info.pos_protocol = any();
    position.location_info.fix_type = any();
    position.ganss_location_info.time_id = any();
    position.loc_estimate.shape_type = any();
    position.velocity_estimate.velocity_type = any();
    cp::MeasurementReport measurement;
    measurement.gps_measurements.measurements[3].multi_path = any();
    measurement.gps_measurements.measured_time_params.gps_time_measured_type = any();
    measurement.ganss_measurements.measured_time_params.ganss_time_measured_type = any();
    measurement.ganss_measurements.ganss_measurement.ganss_id = any();
    measurement.ganss_measurements.ganss_measurement.signal_measurement_info.measurement[0].multi_path = any();
    cp::AssistanceNeededReport needed;
    needed.ganss_assistance_request.ganss_time_req_pref_info_array[1] = any();
    needed.ganss_assistance_request.ganss_aid_data_req_array[2].ganss_id = any();
    cp::MeasurementReportWithEstimate withEstimate;
    withEstimate.aflt_action = any();
    withEstimate.location_indication.fix_type = any();

    em::SummaryReport summaryOut;
    em::SessionStatus statusOut;
    em::Init initOut;
    em::PositionReport positionOut;
    em::MeasurementReport measurementOut;
    em::AssistanceNeededReport neededOut;
    em::MeasurementReportWithEstimate withEstimateOut;
    ProtobufUtil::toProtobuf(summary, &summaryOut);
    ProtobufUtil::toProtobuf(status, &statusOut);
    ProtobufUtil::toProtobuf(init, &initOut);
    ProtobufUtil::toProtobuf(position, &positionOut);
    ProtobufUtil::toProtobuf(measurement, &measurementOut);
    ProtobufUtil::toProtobuf(needed, &neededOut);
    ProtobufUtil::toProtobuf(withEstimate, &withEstimateOut);
    for (const google::protobuf::Message* m : std::initializer_list<const google::protobuf::Message*>{
             &summaryOut, &statusOut, &initOut, &positionOut, &measurementOut, &neededOut, &withEstimateOut}) {
      const auto unlisted = orbitd::test::unlistedEnumValues(*m);
      ASSERT_TRUE(unlisted.empty()) << m->GetTypeName() << " " << i << ": " << unlisted.front();
    }
  }
}

TEST(ConvertEmergencyRequest, OnlyPresentFieldsAreWritten) {
  cp::PositionRequest request;
  request.interval = 11;
  request.method = 1;
  request.pos_protocol = 2;
  request.session_id = 99;
  em::PositionRequest in;
  in.set_session_id(5);
  ProtobufUtil::fromProtobuf(in, request);
  EXPECT_EQ(request.session_id, 5u);
  EXPECT_EQ(request.interval, 11u);
  EXPECT_EQ(request.method, 1);
  EXPECT_EQ(request.pos_protocol, 2);

  gnss::Emergency::Config config;
  config.imsi = "kept";
  config.supl_config.supl_server = "kept.example";
  config.supl_config.supl_port = 7275;
  em::EmergConfig configIn;
  configIn.set_helo_enabled(true);
  configIn.mutable_supl_config()->set_enable_msa(true);
  configIn.mutable_cplane_config();  // present but empty
  ProtobufUtil::fromProtobuf(configIn, config);
  EXPECT_TRUE(config.helo_enabled);
  EXPECT_EQ(config.imsi, "kept");
  EXPECT_TRUE(config.supl_config.enable_msa);
  EXPECT_EQ(config.supl_config.supl_server, "kept.example");
  EXPECT_EQ(config.supl_config.supl_port, 7275u);
  EXPECT_FALSE(config.cplane_config.early_return_enabled);

  supl::Context context;
  context.imsi = "kept";
  context.config.target_vertical_uncertainty_m = 3.5;
  em::SuplContext contextIn;
  contextIn.set_nsuuid("not part of the record");
  contextIn.mutable_config()->set_early_return_enabled(true);
  contextIn.set_supl_port(7275);
  ProtobufUtil::fromProtobuf(contextIn, context);
  EXPECT_EQ(context.imsi, "kept");
  EXPECT_TRUE(context.config.early_return_enabled);
  EXPECT_EQ(context.config.target_vertical_uncertainty_m, 3.5);
  EXPECT_EQ(context.supl_port, 7275u);

  cp::CellFTAssistance ft;
  ft.network_type = 3;
  ft.cell_time.cdma_time.week_num = 12;
  em::CellFTAssistance ftIn;
  ftIn.mutable_cell_time()->mutable_cdma_time()->mutable_cdma_tow()->set_frac_part(8);
  ProtobufUtil::fromProtobuf(ftIn, ft);
  EXPECT_EQ(ft.network_type, 3);
  EXPECT_EQ(ft.result, gnss::kUnavailable);
  EXPECT_EQ(ft.cell_time.cdma_time.week_num, 12u);
  EXPECT_EQ(ft.cell_time.cdma_time.cdma_tow.frac_part, 8u);

  // A value the parser did not accept is absent: the member keeps its value.
  em::LocationId unlisted;
  ASSERT_TRUE(unlisted.ParseFromString(std::string("\x08\x63", 2)));  // cell_type 99
  supl::LocationId location;
  location.cell_type = 4;
  platform::log::Capture capture;
  ProtobufUtil::fromProtobuf(unlisted, location);
  EXPECT_EQ(location.cell_type, 4);
  EXPECT_TRUE(capture.records().empty());
}

TEST(ConvertEmergencyRequest, ArraysFillUpToCapacityAndCountsAreClamped) {
  struct Case {
    uint32_t elements;
    uint32_t count;
    uint8_t expectedCount;
  };
  for (const Case& c : std::vector<Case>{{3, 3, 3}, {20, 20, 16}, {16, 300, 16}, {0, 17, 16}, {2, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.elements) + " elements, count " + std::to_string(c.count));
    em::GpsNavigationModel navigation;
    em::GpsReferenceTime reference;
    em::GpsAcqAssistance acquisition;
    navigation.set_nr_of_sats(c.count);
    reference.set_nr_of_sats(c.count);
    acquisition.set_nr_of_sats(c.count);
    for (uint32_t i = 0; i < c.elements; ++i) {
      navigation.add_ephemeris()->set_sat_id(i + 1);
      reference.add_tow_assist()->set_sat_id(i + 1);
      acquisition.add_acquisition()->set_sat_id(i + 1);
    }
    cp::GpsNavigationModel navigationOut;
    cp::GpsReferenceTime referenceOut;
    cp::GpsAcqAssistance acquisitionOut;
    ProtobufUtil::fromProtobuf(navigation, navigationOut);
    ProtobufUtil::fromProtobuf(reference, referenceOut);
    ProtobufUtil::fromProtobuf(acquisition, acquisitionOut);
    EXPECT_EQ(navigationOut.nr_of_sats, c.expectedCount);
    EXPECT_EQ(referenceOut.nr_of_sats, c.expectedCount);
    EXPECT_EQ(acquisitionOut.nr_of_sats, c.expectedCount);
    for (size_t i = 0; i < 16; ++i) {
      const uint8_t expected = i < c.elements ? static_cast<uint8_t>(i + 1) : 0;
      EXPECT_EQ(navigationOut.ephemeris[i].sat_id, expected);
      EXPECT_EQ(referenceOut.tow_assist[i].sat_id, expected);
      EXPECT_EQ(acquisitionOut.acquisition[i].sat_id, expected);
    }
  }
}

TEST(ConvertEmergencyRequest, EphemerisMembersAreCutToTheirWidths) {
  em::GpsNavigationModel in;
  em::GpsEphemeris* e = in.add_ephemeris();
  e->set_toe(0x12345);       // uint16 member
  e->set_ephem_af2(-200);    // int8 member
  e->set_ephem_af0(-123456); // int32 member
  e->set_reserved4(0xFFFFFFFF);
  cp::GpsNavigationModel out;
  ProtobufUtil::fromProtobuf(in, out);
  EXPECT_EQ(out.ephemeris[0].toe, 0x2345u);
  EXPECT_EQ(out.ephemeris[0].ephem_af2, static_cast<int8_t>(-200));
  EXPECT_EQ(out.ephemeris[0].ephem_af0, -123456);
  EXPECT_EQ(out.ephemeris[0].reserved4, 0xFFFFFFFFu);
}

TEST(ConvertEmergencyRequest, CellVectorsStartNewCellsAsNotAvailable) {
  em::LocationId in;
  in.set_cell_type(em::CellType_kLTE);
  em::LteCellInfo* first = in.add_lte_cell_info_vect();
  first->set_ta(12);
  first->set_mcc(310);
  in.add_lte_cell_info_vect()->set_is_serving_cell(true);  // no ta
  in.add_gsm_cell_info_vect()->set_lac(7);
  em::WcdmaCellInfo* wcdma = in.add_wcdma_cell_info_vect();
  wcdma->set_psc(0x1FFFF);
  supl::LocationId out;
  ProtobufUtil::fromProtobuf(in, out);
  EXPECT_EQ(out.cell_type, 5);
  ASSERT_EQ(out.lte_cell_info_vect.size(), 2u);
  EXPECT_EQ(out.lte_cell_info_vect[0].ta, 12);
  EXPECT_EQ(out.lte_cell_info_vect[0].mcc, 310u);
  EXPECT_EQ(out.lte_cell_info_vect[1].ta, 2147483647);
  EXPECT_TRUE(out.lte_cell_info_vect[1].is_serving_cell);
  EXPECT_EQ(out.lte_cell_info_vect[1].mcc, 0xFFFFu);
  EXPECT_EQ(out.lte_cell_info_vect[1].rsrp, 99u);
  ASSERT_EQ(out.gsm_cell_info_vect.size(), 1u);
  EXPECT_EQ(out.gsm_cell_info_vect[0].lac, 7u);
  EXPECT_EQ(out.gsm_cell_info_vect[0].cellid, 0xFFFFFFFFu);
  ASSERT_EQ(out.wcdma_cell_info_vect.size(), 1u);
  EXPECT_EQ(out.wcdma_cell_info_vect[0].psc, 0xFFFFu);  // cut to 16 bits
  EXPECT_EQ(out.wcdma_cell_info_vect[0].spare, 2147483647);
  EXPECT_EQ(out.wcdma_cell_info_vect[0].freq_mode, 0);
  EXPECT_EQ(out.wcdma_cell_info_vect[0].dluarfcn, 0xFFFFFFFFu);
}

TEST(ConvertEmergencyRequest, BssidCopiesAtMostSixBytes) {
  struct Case {
    std::string bssid;
    std::array<uint8_t, 6> expected;
  };
  const std::vector<Case> cases = {
      {std::string("\x01\x02\x03\x04\x05\x06", 6), {1, 2, 3, 4, 5, 6}},
      {std::string("\x01\x02\x03", 3), {1, 2, 3, 0xEE, 0xEE, 0xEE}},
      {std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9), {1, 2, 3, 4, 5, 6}},
      {std::string(), {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bssid.size());
    em::WlanMeasurementList in;
    in.set_result(em::WlanMeasurementResult_kSuccess);
    em::WlanMeasurementElement* element = in.add_meas();
    element->set_bssid(c.bssid);
    element->set_rssi_dbm(-70);
    element->set_ap_channel_frequency_number(0x10006);
    supl::WlanMeasurementList out;
    out.meas.resize(1);
    out.meas[0].bssid.fill(0xEE);
    out.meas[0].serving_flag = true;
    ProtobufUtil::fromProtobuf(in, out);
    EXPECT_EQ(out.result, 1);
    ASSERT_EQ(out.meas.size(), 1u);
    EXPECT_EQ(out.meas[0].bssid, c.expected);
    EXPECT_EQ(out.meas[0].rssi_dbm, -70);
    EXPECT_EQ(out.meas[0].ap_channel_frequency_number, 6u);
    EXPECT_TRUE(out.meas[0].serving_flag);
  }
}

TEST(ConvertExtensions, RecoveryStatistics) {
  GnssHal::ExtensionsTarnik::RecoveryStatistics statistics;
  proto::orbitd::RecoveryStatistics empty;
  ASSERT_TRUE(ProtobufUtil::toProtobuf(statistics, &empty));
  EXPECT_EQ(empty.recovery_point_vector_size(), 0);
  EXPECT_TRUE(orbitd::test::absentFields(empty).empty());

  statistics.recovery_points = {{"engine.c", 12, "recover"}, {"other.c", -1, ""}};
  statistics.recovery_attempted = true;
  statistics.num_recovery_attempts = 2;
  proto::orbitd::RecoveryStatistics out;
  ASSERT_TRUE(ProtobufUtil::toProtobuf(statistics, &out));
  ASSERT_EQ(out.recovery_point_vector_size(), 2);
  EXPECT_EQ(out.recovery_point_vector(0).file(), "engine.c");
  EXPECT_EQ(out.recovery_point_vector(0).line_number(), 12);
  EXPECT_EQ(out.recovery_point_vector(1).line_number(), -1);
  EXPECT_TRUE(out.recovery_point_vector(1).has_function());
  EXPECT_TRUE(out.recovery_status().recovery_attempted());
  EXPECT_EQ(out.recovery_status().num_recovery_attempts(), 2);
  EXPECT_TRUE(out.recovery_status().has_in_out_recovery());
}

TEST(ConvertExtensions, LtlInfoWritesPresentFieldsWithinTheArrays) {
  GnssHal::ExtensionsQuillo::LtlInfo record;
  record.c5 = 55;
  record.s_curve_val.fill(-9);
  record.adc_offset = 4;

  proto::orbitd::LtlInfo firstTwo;
  firstTwo.set_success(true);
  firstTwo.set_error_code(-3);
  ProtobufUtil::fromProtobuf(firstTwo, record);
  EXPECT_TRUE(record.success);
  EXPECT_EQ(record.error_code, -3);
  EXPECT_EQ(record.info_type, GnssHal::ExtensionsQuillo::kLtlInfoTypeInvalid);
  EXPECT_EQ(record.c5, 55);
  EXPECT_EQ(record.s_curve_val[0], -9);
  EXPECT_EQ(record.adc_offset, 4u);

  proto::orbitd::LtlInfo full;
  full.set_info_type(proto::orbitd::LtlInfoType_kLearntArray);
  full.mutable_initial_params()->set_ref_temp(70000);  // int16 member
  full.mutable_initial_params()->set_c0(-1);
  for (int i = 0; i < 140; ++i) full.mutable_lut_params()->add_s_curve_val(i);
  for (int i = 0; i < 3; ++i) full.mutable_lut_params()->add_s_curve_history(0x10000 + i);
  for (int i = 0; i < 10; ++i) full.mutable_current_src_calib()->add_correction_factor(-i);
  full.mutable_rac_pmic_adcr_pre_cal()->set_adc_gain(-2);
  ProtobufUtil::fromProtobuf(full, record);
  EXPECT_EQ(record.info_type, 2);
  EXPECT_EQ(record.ref_temp, static_cast<int16_t>(70000));
  EXPECT_EQ(record.c0, -1);
  EXPECT_EQ(record.c5, 55);
  EXPECT_EQ(record.s_curve_val[0], 0);
  EXPECT_EQ(record.s_curve_val[134], 134);
  EXPECT_EQ(record.s_curve_history[2], 2u);
  EXPECT_EQ(record.s_curve_history[3], 0u);
  EXPECT_EQ(record.correction_factor[7], -7);
  EXPECT_EQ(record.adc_gain, -2);
  EXPECT_EQ(record.adc_offset, 4u);
}

}  // namespace
