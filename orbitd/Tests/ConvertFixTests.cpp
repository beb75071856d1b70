// Fix, time-transfer and raw-measurement conversions.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "orbitd/Sources/Daemon/GnssConvert.h"
#include "orbitd/Sources/Daemon/ProtobufUtil.h"
#include "orbitd/Tests/ProtoReflection.h"

namespace {

namespace pd = Vesk::LogEntry::PrivateData;

// Used for the double members of the receiver clock. A NaN is unequal even to itself, so the tests
// that feed one check whether a field is present and do not compare its value.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Baseline record for the fix tests, which copy it and overwrite single members. The fractions
// (12.5, 37.5, -122.25, 359.5) are exact in binary, so EXPECT_EQ can compare them without a
// tolerance. The spoofing flags set both the top and the bottom bit of 64, so a conversion
// narrowed to 32 bits would lose one and fail.
gnss::Fix sampleFix() {
  gnss::Fix fix;
  fix.gpsNanoseconds = 1'400'000'000'000'000'000ull;
  fix.gpsTimeUncertaintyNanoseconds = 12.5f;
  fix.leapSecondsValid = true;
  fix.leapSecondsFromGpsStart = 18;
  fix.receiverClockNanoseconds = 987654321;
  fix.latitude = 37.5;
  fix.longitude = -122.25;
  fix.altitudeWgs84 = 12;
  fix.source = 5;
  fix.reliability = 75;
  fix.gnssContent = 4;
  fix.course = 359.5;
  fix.spoofingFlags = 0x8000000000000001ull;
  fix.estimationTechnology = 3;
  return fix;
}

TEST(ConvertFix, SetsEveryFieldOfTimePositionAndVelocity) {
  proto::gnss::Fix out;
  // The second argument supplies the continuous time and its uncertainty, which the fix record
  // itself does not hold.
  ASSERT_TRUE(gnss::Convert::toProtobuf(sampleFix(), {1234.5, 0.25}, &out));
  EXPECT_TRUE(orbitd::test::absentFields(out).empty());
  EXPECT_EQ(out.time().gps_nano_seconds(), 1'400'000'000'000'000'000ull);
  EXPECT_EQ(out.time().gps_time_uncertainty_nano_seconds(), 12.5f);
  EXPECT_EQ(out.time().leap_seconds_from_gps_start(), 18);
  EXPECT_EQ(out.time().clock_nano_seconds(), 987654321u);
  EXPECT_EQ(out.time().continuous_seconds(), 1234.5);
  EXPECT_EQ(out.time().continuous_uncertainty_seconds(), 0.25);
  EXPECT_EQ(out.position().longitude(), -122.25);
  EXPECT_EQ(out.position().reliability(), proto::gnss::REL_kHigh);
  EXPECT_EQ(out.position().gnss_content_in_fix(), proto::gnss::GnssContent_kSufficientFor3DFix);
  EXPECT_EQ(out.velocity().course(), 359.5);
  EXPECT_EQ(out.spoofing_flags(), 0x8000000000000001ull);
  EXPECT_EQ(out.estimation_technology(), proto::gnss::EstimationTechnology_kFilteredIns);
  // A null output message is reported by returning false.
  EXPECT_FALSE(gnss::Convert::toProtobuf(sampleFix(), {}, nullptr));
}

// Checks how out-of-range members are mapped. The return value is not looked at here, because a
// bad member does not fail the conversion but turns into a fallback value.
TEST(ConvertFix, MemberRules) {
  struct Case {
    int32_t reliability;
    uint32_t source;
    int32_t content;
    int32_t technology;
    proto::gnss::Reliability wireReliability;
    uint32_t wireSource;
    int wireContent;
    int wireTechnology;
  };
  // Reliability matches exact steps: 10, 25 and 50 map, while 1 and 60 become kNotSet and are not
  // rounded to a neighbour. Source keeps its low six bits: 65 gives 1, 128 gives 0 and 0xFFFFFFFF
  // gives 63. Content and technology go out as the engine value plus one, so 0 becomes 1 and 3
  // becomes 4; values outside the mapping, such as -1, content 5 or technology 4, become 0.
  const std::vector<Case> cases = {
      {0, 64, 0, 0, proto::gnss::REL_kNotSet, 0, 1, 1},
      {1, 65, -1, -1, proto::gnss::REL_kNotSet, 1, 0, 0},
      {60, 63, 5, 4, proto::gnss::REL_kNotSet, 63, 0, 0},
      {10, 0xFFFFFFFF, 2, 2, proto::gnss::REL_kVeryLow, 63, 3, 3},
      {25, 128, 3, 1, proto::gnss::REL_kLow, 0, 4, 2},
      {50, 7, 1, 3, proto::gnss::REL_kMedium, 7, 2, 4},
  };
  for (const Case& c : cases) {
    // The reliability differs in each row, so it is enough to tell which row failed.
    SCOPED_TRACE(c.reliability);
    gnss::Fix fix = sampleFix();
    fix.reliability = c.reliability;
    fix.source = c.source;
    fix.gnssContent = c.content;
    fix.estimationTechnology = c.technology;
    proto::gnss::Fix out;
    gnss::Convert::toProtobuf(fix, {}, &out);
    EXPECT_EQ(out.position().reliability(), c.wireReliability);
    EXPECT_EQ(out.position().source(), c.wireSource);
    // Compared as plain numbers, so that the table can state the shift by one directly.
    EXPECT_EQ(static_cast<int>(out.position().gnss_content_in_fix()), c.wireContent);
    EXPECT_EQ(static_cast<int>(out.estimation_technology()), c.wireTechnology);
  }
}

TEST(ConvertTimeTransfer, FirstFiveTimeFieldsAndQualityWithoutClearing) {
  gnss::TimeTransferData data;
  data.isGpsWeekValid = true;
  data.gpsNanoseconds = 5'000'000'000ull;
  data.gpsTimeUncertaintyNanoseconds = 3.5f;
  data.leapSecondsValid = true;
  data.leapSecondsFromGpsStart = 18;
  data.receiverClockNanoseconds = 77;
  data.constellationsUsed = 0x9;

  // Quality follows the same plus-one rule: 0 gives 1 and 5 gives 6, while 6 and -1 lie outside
  // the mapping and give 0.
  for (const auto& [quality, wire] : std::vector<std::pair<int32_t, int>>{{0, 1}, {5, 6}, {6, 0}, {-1, 0}}) {
    SCOPED_TRACE(quality);
    data.quality = quality;
    proto::gnss::TimeTransferDataExtend out;
    // Set before the call on purpose: the converter must add to the message and not clear it
    // first, or the 42 would be gone.
    out.set_current_cont_minus_abs_ns(42);  // the caller's field survives
    // The three ticks are passed in the order before, after, center.
    ASSERT_TRUE(ProtobufUtil::toProtobuf(data, 100, 200, 150, &out));
    EXPECT_EQ(out.current_cont_minus_abs_ns(), 42u);
    EXPECT_EQ(out.time_mark_before_abs_tick(), 100u);
    EXPECT_EQ(out.time_mark_after_abs_tick(), 200u);
    EXPECT_EQ(out.time_mark_center_abs_time_ns(), 150u);
    EXPECT_TRUE(out.data().is_gps_week_valid());
    EXPECT_EQ(static_cast<int>(out.data().quality()), wire);
    EXPECT_EQ(out.data().constellations_used(), 0x9u);
    const proto::gnss::Time& time = out.data().time();
    EXPECT_EQ(time.gps_nano_seconds(), 5'000'000'000ull);
    EXPECT_EQ(time.gps_time_uncertainty_nano_seconds(), 3.5f);
    EXPECT_TRUE(time.leap_seconds_from_gps_start_valid());
    EXPECT_EQ(time.leap_seconds_from_gps_start(), 18);
    EXPECT_EQ(time.clock_nano_seconds(), 77u);
    // The continuous fields must stay absent and not be written as zero, since nothing in this
    // call supplies them.
    EXPECT_FALSE(time.has_continuous_seconds());
    EXPECT_FALSE(time.has_continuous_uncertainty_seconds());
  }
}

// A measurement that passes the validity test: GPS L1, PRN 5, all optional parts.
gnss::Measurement validGpsMeasurement() {
  // Tests start from this record and spoil one thing at a time, so it has to stay valid as a
  // whole; a change that makes it invalid would also remove the optional parts from the rows that
  // expect them.
  gnss::Measurement m;
  m.satelliteSystem = 1;
  m.svNumber = 5;
  m.band = 1;
  m.startTimeNanoseconds = 1000;
  m.endTimeNanoseconds = 2000;
  m.applicabilityTimeNanoseconds = 1500;
  m.svTimeNanoseconds = 10;
  m.svTimeUncertaintyNanoseconds = 2;
  m.frequencyOffsetPpb = 1;
  m.frequencyOffsetUncertaintyPpb = 0.5;
  m.averagedFrequencyOffsetPpb = 1;
  m.averagedFrequencyOffsetUncertaintyPpb = 0.5;
  m.phaseStartTimeNanoseconds = 1000;
  m.phaseEndTimeNanoseconds = 2000;
  m.accumulatedPhaseNanoseconds = 3;
  m.accumulatedPhaseUncertaintyNanoseconds = 0.1;
  m.cn0DbHz = 40;
  m.multipathIndicator = 1;
  m.isUsable = true;
  // The extension is held by unique_ptr, which is why measurements are moved and not copied on
  // their way into convertOne.
  m.extension = std::make_unique<gnss::MeasurementExtension>();
  // Both detection methods get a nonzero value; a frequency method of 0 would make the whole
  // measurement fail its validity test.
  m.extension->svTimeDetectionMethod = 2;
  m.extension->frequencyDetectionMethod = 3;
  return m;
}

// Wraps one measurement in a report, converts it and returns a copy of the result, because the
// message it comes from is local. The checks are EXPECT and not ASSERT, since a fatal assertion
// can only be used in a function returning void.
pd::Measurement convertOne(gnss::Measurement m) {
  gnss::MeasurementData data;
  data.report.measurements.push_back(std::move(m));
  pd::MeasurementReportCallbackContents out;
  EXPECT_TRUE(gnss::Convert::toProtobuf(data, &out));
  EXPECT_EQ(out.meas_report().measurements_size(), 1);
  return out.meas_report().measurements(0);
}

TEST(ConvertMeasurement, ValidMeasurementCarriesItsOptionalParts) {
  const pd::Measurement out = convertOne(validGpsMeasurement());
  EXPECT_EQ(out.id().system(), 1u);
  EXPECT_EQ(out.id().constel_id().gps_prn(), 5u);
  EXPECT_EQ(out.sync_state().band(), pd::BAND_GPS_QZSS_L1CA);
  EXPECT_TRUE(out.sync_state().has_gps_l1());
  EXPECT_EQ(out.multipath_indicator(), pd::MULTIPATH_INDICATOR_PRESENT);
  EXPECT_TRUE(out.is_usable());
  EXPECT_TRUE(out.has_sv_time());
  EXPECT_TRUE(out.has_frequency_offset());
  EXPECT_TRUE(out.has_averaged_frequency_offset());
  EXPECT_TRUE(out.has_phase_tracking());
  ASSERT_TRUE(out.has_extension());
  EXPECT_EQ(out.extension().sv_time_detection_method(), pd::MEASUREMENT_DETECTION_METHOD_CODE_TRACKING);
  // These two fields stay absent even for a measurement that passes every test.
  EXPECT_FALSE(out.has_averaged_frequency_offset_from_phase_tracking());
  EXPECT_FALSE(out.sv_time().has_uncertainty_adjusted_by_external_tool());
}

// The optional parts are all or nothing: one bad member, even one inside the extension, drops the
// satellite time, the frequency offset, the phase tracking and the extension together. Identity,
// start time, signal density, multipath and usability are sent either way.
TEST(ConvertMeasurement, ValidityTestDecidesTheOptionalParts) {
  struct Case {
    const char* name;
    // Edits a fresh valid measurement, so a row shows only what differs from the baseline.
    std::function<void(gnss::Measurement&)> change;
    bool valid;
  };
  // The satellite system is a single bit (1 GPS, 2 GLONASS, 4 BeiDou, 8 Galileo, 16 QZSS, 32
  // SBAS), so 3 is no system. Number and band are judged against the system: GPS accepts 32 but
  // not 33, and not the GLONASS band 4. GLONASS slot 0 passes with source 0, but slot 5 needs a
  // source. A residual and its uncertainty must agree: both finite or both NaN pass, a finite
  // residual with an infinite uncertainty does not.
  const std::vector<Case> cases = {
      {"GPS PRN 33", [](gnss::Measurement& m) { m.svNumber = 33; }, false},
      {"GPS PRN 32", [](gnss::Measurement& m) { m.svNumber = 32; }, true},
      {"GPS on a GLONASS band", [](gnss::Measurement& m) { m.band = 4; }, false},
      {"band 0", [](gnss::Measurement& m) { m.band = 0; }, false},
      {"end before start", [](gnss::Measurement& m) { m.endTimeNanoseconds = 999; }, false},
      {"invalid applicability", [](gnss::Measurement& m) { m.applicabilityTimeNanoseconds = gnss::kInvalidNanoseconds; }, false},
      {"NaN density", [](gnss::Measurement& m) { m.cn0DbHz = std::nanf(""); }, false},
      {"negative density", [](gnss::Measurement& m) { m.cn0DbHz = -0.1f; }, false},
      {"unknown system", [](gnss::Measurement& m) { m.satelliteSystem = 3; }, false},
      {"QZSS 193 on L5", [](gnss::Measurement& m) { m.satelliteSystem = 16; m.svNumber = 193; m.band = 3; }, true},
      {"SBAS 119", [](gnss::Measurement& m) { m.satelliteSystem = 32; m.svNumber = 119; m.band = 10; }, false},
      {"Galileo 50 E5", [](gnss::Measurement& m) { m.satelliteSystem = 8; m.svNumber = 50; m.band = 9; }, true},
      {"BeiDou 63 B1c", [](gnss::Measurement& m) { m.satelliteSystem = 4; m.svNumber = 63; m.band = 6; }, true},
      {"GLONASS slot 0 source 0", [](gnss::Measurement& m) { m.satelliteSystem = 2; m.svNumber = 0; m.band = 4; }, true},
      {"GLONASS slot 5 source 0", [](gnss::Measurement& m) { m.satelliteSystem = 2; m.svNumber = 5; m.band = 4; }, false},
      {"GLONASS slot 5 source 2", [](gnss::Measurement& m) { m.satelliteSystem = 2; m.svNumber = 5; m.band = 4; m.glonassSlotSource = 2; }, true},
      {"GLONASS frequency 7", [](gnss::Measurement& m) { m.satelliteSystem = 2; m.band = 4; m.glonassFrequencyNumber = 7; m.glonassSlotSource = 1; }, false},
      {"extension detection method 0", [](gnss::Measurement& m) { m.extension->frequencyDetectionMethod = 0; }, false},
      {"extension NaN correlator SNR", [](gnss::Measurement& m) { m.extension->snrAtCorrelatorOutput = std::nanf(""); }, false},
      {"extension residual finite, uncertainty not", [](gnss::Measurement& m) { m.extension->carrierPhaseUsage.finalUncertainty = INFINITY; }, false},
      {"extension residual and uncertainty both NaN", [](gnss::Measurement& m) { m.extension->svTimeUsage.residual = std::nanf(""); m.extension->svTimeUsage.finalUncertainty = std::nanf(""); }, true},
      {"no extension", [](gnss::Measurement& m) { m.extension.reset(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gnss::Measurement m = validGpsMeasurement();
    c.change(m);
    // Has to be read before the move below, which empties m.
    const bool hasExtension = m.extension != nullptr;
    const pd::Measurement out = convertOne(std::move(m));
    EXPECT_TRUE(out.has_id());
    EXPECT_TRUE(out.has_start_time_nanoseconds());
    EXPECT_TRUE(out.has_cn0_dbhz());
    EXPECT_TRUE(out.has_multipath_indicator());
    EXPECT_TRUE(out.has_is_usable());
    EXPECT_EQ(out.has_sv_time(), c.valid);
    EXPECT_EQ(out.has_frequency_offset(), c.valid);
    EXPECT_EQ(out.has_phase_tracking(), c.valid);
    // A missing extension does not make the measurement invalid; the last row keeps the other
    // optional parts and merely has no extension to send.
    EXPECT_EQ(out.has_extension(), c.valid && hasExtension);
  }
}

// The frequency number is sent for each of the four slots, but slot information only inside 1 to
// 24. Slots 0 and 25 sit just outside, so both ends of the range are pinned.
TEST(ConvertMeasurement, GlonassIdentityCarriesTheSlotOnlyForSlots1To24) {
  for (const auto& [slot, hasSlot] : std::vector<std::pair<uint8_t, bool>>{{0, false}, {1, true}, {24, true}, {25, false}}) {
    SCOPED_TRACE(slot);
    gnss::Measurement m = validGpsMeasurement();
    m.satelliteSystem = 2;
    m.svNumber = slot;
    // Source 2 is expected on the wire as "decoded over the air".
    m.glonassSlotSource = 2;
    m.glonassFrequencyNumber = -7;
    const pd::Measurement out = convertOne(std::move(m));
    ASSERT_TRUE(out.id().constel_id().has_glonass_id());
    EXPECT_EQ(out.id().constel_id().glonass_id().freq_num(), -7);
    EXPECT_EQ(out.id().constel_id().glonass_id().has_slot_info(), hasSlot);
    if (hasSlot) {
      EXPECT_EQ(out.id().constel_id().glonass_id().slot_info().slot_num(), slot);
      EXPECT_EQ(out.id().constel_id().glonass_id().slot_info().slot_source(),
                pd::GLONASS_SLOT_SOURCE_DECODED_OVER_THE_AIR);
    }
  }
  // For an unknown system the identity message is still present but has no content, hence a
  // serialized size of 0.
  gnss::Measurement unknown = validGpsMeasurement();
  unknown.satelliteSystem = 0;
  const pd::Measurement out = convertOne(std::move(unknown));
  EXPECT_TRUE(out.id().has_constel_id());
  EXPECT_EQ(out.id().constel_id().ByteSizeLong(), 0u);
}

// The flags are positional, and their meaning depends on the band. Each case mixes set and clear
// flags, so a swap between a set and a clear position would show up.
TEST(ConvertMeasurement, SyncFlagsMapEachFlagToItsOwnField) {
  gnss::Measurement l5 = validGpsMeasurement();
  l5.band = 3;
  l5.syncFlags = {true, true, false, false};  // f2 set, f3 clear
  // Kept by value: convertOne returns a temporary that dies at the end of this statement, and a
  // reference into it would dangle.
  const pd::GpsL5SyncState gpsL5 = convertOne(std::move(l5)).sync_state().gps_l5();
  EXPECT_TRUE(gpsL5.code_lock());
  EXPECT_TRUE(gpsL5.c_nav_bit());
  EXPECT_FALSE(gpsL5.c_nav_frame());
  EXPECT_FALSE(gpsL5.tow_decoded());

  gnss::Measurement e5 = validGpsMeasurement();
  e5.satelliteSystem = 8;
  e5.band = 9;
  // Only the second and the tenth flag are set, and of the four fields checked below only the E5a
  // lock and the decoded time of week may be true.
  e5.syncFlags = {false, true, false, false, false, false, false, false, false, true};
  const pd::GalileoE5SyncState galileoE5 = convertOne(std::move(e5)).sync_state().galileo_e5();
  EXPECT_FALSE(galileoE5.e5b_prim_code_lock());
  EXPECT_TRUE(galileoE5.e5a_prim_code_lock());
  EXPECT_FALSE(galileoE5.e5_alt_boc_prim_code_lock());
  EXPECT_TRUE(galileoE5.tow_decoded());

  struct Band {
    uint8_t engine;
    pd::Band wire;
    int subMessage;  // SyncState field number filled, 0 for none
  };
  // Engine bands 3 and 9 are left to the two cases above. The BeiDou bands 5 and 6 share
  // sub-message 6, while 0 and the unmapped 11 fill none.
  for (const Band& b : std::vector<Band>{{0, pd::BAND_UNSET, 0}, {1, pd::BAND_GPS_QZSS_L1CA, 2},
                                         {2, pd::BAND_GPS_QZSS_L2C, 3}, {4, pd::BAND_GLONASS_L1F, 5},
                                         {5, pd::BAND_BEIDOU_B1i, 6}, {6, pd::BAND_BEIDOU_B1c, 6},
                                         {7, pd::BAND_BEIDOU_B2a, 7}, {8, pd::BAND_GALILEO_E1, 8},
                                         {10, pd::BAND_SBAS_L1, 10}, {11, pd::BAND_UNSET, 0}}) {
    SCOPED_TRACE(static_cast<int>(b.engine));
    gnss::Measurement m = validGpsMeasurement();
    // The system stays GPS for every band. Band 4 with GPS fails the validity test, yet its sync
    // state is still filled, so the sync state depends on the band alone.
    m.band = b.engine;
    const pd::SyncState sync = convertOne(std::move(m)).sync_state();
    EXPECT_EQ(sync.band(), b.wire);
    std::vector<const google::protobuf::FieldDescriptor*> set;
    sync.GetReflection()->ListFields(sync, &set);
    // The band is set even when its value is BAND_UNSET, so one field is the minimum. The
    // assertion is fatal because set[1] is read next.
    ASSERT_EQ(set.size(), b.subMessage == 0 ? 1u : 2u);
    if (b.subMessage != 0) {
      // ListFields returns fields in order of field number. The band has a lower number than the
      // sub-messages, which start at 2, so the sub-message is the second entry.
      EXPECT_EQ(set[1]->number(), b.subMessage);
    }
  }
}

// A receiver clock whose every part passes its test; `change` spoils one.
pd::Clock clockOf(const std::function<void(gnss::MeasurementReport&)>& change) {
  gnss::MeasurementData data;
  // A reference into data, so that `change` edits the record that is converted, even when it
  // replaces the whole report.
  gnss::MeasurementReport& r = data.report;
  r.receiverClockNanoseconds = 123;
  r.frequencyNoisePpbPerSecondPerRtHz = r.phaseNoisePpbPerRtHz = 1;
  r.frequencyVariancePpb2 = r.phaseVarianceNanoseconds2 = 2;
  r.frequencyCorrectionPpb = r.cumulativePhaseCorrectionNanoseconds = 3;
  r.offsetFromGpsNanoseconds = -5;
  // This value and the drift uncertainty below lie right at their limits: an offset of 0.5 passes
  // and 0.51 does not, while a drift uncertainty of 0.51 passes and 0.5 does not.
  r.subNanosecondOffsetNanoseconds = 0.5f;
  r.offsetUncertaintyNanoseconds = 1;
  r.driftPpb = 4;
  r.driftUncertaintyPpb = 0.51f;
  // Runs after all the members are set, so that its edits are the ones that count.
  change(r);
  pd::MeasurementReportCallbackContents out;
  gnss::Convert::toProtobuf(data, &out);
  return out.meas_report().clock();
}

// The conversion to GPS time and the noise model are judged separately. A bad offset or drift
// uncertainty removes only the first, and a NaN variance only the second. An invalid receiver
// clock or a NaN correction removes both.
TEST(ConvertMeasurement, ReceiverClockPartsFollowTheirValidity) {
  struct Case {
    const char* name;
    std::function<void(gnss::MeasurementReport&)> change;
    bool toGps;
    bool model;
  };
  const std::vector<Case> cases = {
      {"all valid", [](gnss::MeasurementReport&) {}, true, true},
      {"invalid receiver clock", [](gnss::MeasurementReport& r) { r.receiverClockNanoseconds = gnss::kInvalidNanoseconds; }, false, false},
      {"initial record", [](gnss::MeasurementReport& r) { r = gnss::MeasurementReport{}; }, false, false},
      {"drift uncertainty 0.5", [](gnss::MeasurementReport& r) { r.driftUncertaintyPpb = 0.5f; }, false, true},
      {"sub-ns offset 0.51", [](gnss::MeasurementReport& r) { r.subNanosecondOffsetNanoseconds = 0.51f; }, false, true},
      {"offset uncertainty 0", [](gnss::MeasurementReport& r) { r.offsetUncertaintyNanoseconds = 0; }, false, true},
      {"offset invalid", [](gnss::MeasurementReport& r) { r.offsetFromGpsNanoseconds = gnss::kInvalidOffsetNanoseconds; }, false, true},
      {"model value NaN", [](gnss::MeasurementReport& r) { r.phaseVarianceNanoseconds2 = kNaN; }, true, false},
      {"correction NaN", [](gnss::MeasurementReport& r) { r.frequencyCorrectionPpb = kNaN; }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pd::Clock clock = clockOf(c.change);
    // The clock value and the corrections are sent in every row, even when they are the invalid
    // members themselves.
    EXPECT_TRUE(clock.has_clock_nanoseconds());
    EXPECT_TRUE(clock.corrections().has_frequency_correction_ppb());
    EXPECT_TRUE(clock.corrections().has_cummulative_phase_correction_nanoseconds());
    EXPECT_EQ(clock.has_receiver_to_gps_time(), c.toGps);
    EXPECT_EQ(clock.has_model(), c.model);
  }
  // A negative offset has to keep its sign on the wire.
  EXPECT_EQ(clockOf([](gnss::MeasurementReport&) {}).receiver_to_gps_time().offset_nanoseconds(), -5);
}

TEST(ConvertMeasurement, TimeConversionPartsFollowTheirTests) {
  using Info = gnss::TimeConversionInfo;
  gnss::MeasurementData data;
  // Week 0 without leap seconds or a UTC conversion leaves nothing to send, so no GPS part is
  // expected.
  data.timeConversion.gps = std::make_unique<Info::Gps>();  // week 0, invalid leap, no UTC
  data.timeConversion.glonass = std::make_unique<Info::Glonass>();
  data.timeConversion.glonass->fourYearPeriod = 8;
  // Four years have 4 * 365 + 1 = 1461 days, so day 1462 lies one past the end of the period.
  data.timeConversion.glonass->day = 1462;  // outside the period, no conversion
  data.timeConversion.beidou = std::make_unique<Info::Beidou>();
  // A week alone is enough for the BeiDou part; the missing GPS conversion is just left out of it.
  data.timeConversion.beidou->week = 900;
  data.timeConversion.galileo = std::make_unique<Info::Galileo>();
  // The week is not set here. The conversion to GPS time alone makes the Galileo part appear, with
  // a week of 0.
  data.timeConversion.galileo->gpsApplicableTimeNanoseconds = 10;
  data.timeConversion.galileo->gpsOffsetNanoseconds = 1.5;
  data.timeConversion.galileo->gpsDriftPpb = 0.1;
  pd::MeasurementReportCallbackContents out;
  gnss::Convert::toProtobuf(data, &out);
  ASSERT_TRUE(out.has_time_conversion());
  EXPECT_FALSE(out.time_conversion().has_gps());
  EXPECT_FALSE(out.time_conversion().has_glonass());
  EXPECT_EQ(out.time_conversion().beidou().week(), 900u);
  EXPECT_FALSE(out.time_conversion().beidou().has_gps_time_conversion());
  EXPECT_EQ(out.time_conversion().galileo().week(), 0u);
  EXPECT_EQ(out.time_conversion().galileo().gps_time_conversion().offset_nanoseconds(), 1.5);

  // The leap second is sent only when the record is consistent: either no change is announced and
  // there is neither a time nor a new count, or a change is announced with both. For example,
  // knowledge 2 with time 99 and count 19 is sent with the change, but knowledge 1 with the same
  // 99 and 19 is dropped entirely.
  struct Leap {
    const char* name;
    int16_t current;
    uint8_t knowledge;
    uint64_t timeOfChange;
    int16_t newCount;
    bool leapSecond;
    bool change;
  };
  for (const Leap& c : std::vector<Leap>{
           {"not changing", 18, 1, 0, Info::kInvalidLeapSeconds, true, false},
           {"changing without a time", 18, 2, 0, 19, false, false},
           {"changing with a time and count", 18, 2, 99, 19, true, true},
           {"changing with a time, no count", 18, 2, 99, Info::kInvalidLeapSeconds, false, false},
           {"time and count but not changing", 18, 1, 99, 19, false, false},
           {"invalid current", Info::kInvalidLeapSeconds, 1, 0, 0, false, false}}) {
    SCOPED_TRACE(c.name);
    gnss::MeasurementData d;
    d.timeConversion.gps = std::make_unique<Info::Gps>();
    // A nonzero week keeps the GPS part present, so that a missing leap second can be told from a
    // missing part.
    d.timeConversion.gps->week = 2300;
    d.timeConversion.gps->currentLeapSeconds = c.current;
    d.timeConversion.gps->leapSecondChangeKnowledge = c.knowledge;
    d.timeConversion.gps->timeOfLeapSecondChange = c.timeOfChange;
    d.timeConversion.gps->newLeapSeconds = c.newCount;
    pd::MeasurementReportCallbackContents o;
    gnss::Convert::toProtobuf(d, &o);
    const pd::GpsTimeInfo& gps = o.time_conversion().gps();
    EXPECT_EQ(gps.week(), 2300u);
    EXPECT_EQ(gps.has_leap_second(), c.leapSecond);
    // When the leap second is absent, the accessor returns the default message, so this reads
    // false and needs no guard.
    EXPECT_EQ(gps.leap_second().has_new_leap_second(), c.change);
    EXPECT_FALSE(gps.has_conversion());
  }
}

TEST(ConvertMeasurement, SatelliteInformationAndCorrections) {
  gnss::MeasurementData data;
  gnss::SvInfo sv;
  sv.satelliteSystem = 1;
  sv.svNumber = 7;
  sv.positionSource = 3;
  // The last member of an anchor is its z coordinate, so the second anchor must report 8.
  sv.anchorPositions = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  sv.polynomialOrbit = std::make_unique<gnss::PolynomialOrbit>();
  // Only z is given values, yet the x list must also come out with four entries.
  sv.polynomialOrbit->zCoefficients = {1, 2, 3, 4};
  sv.overTheAirFromSvHealthL1 = 1;
  // No health mapping exists for 9, so it is expected as UNSET. The over-the-air L5 health, which
  // is left at its initial value, comes out as UNKNOWN instead; the two must not be merged.
  sv.integrityHealthL5 = 9;
  sv.bandCorrections = {{3, 1, 2, 3}};
  data.svInfo.push_back(std::move(sv));
  // An empty record is still converted and keeps its place in the list; only its optional parts
  // are missing.
  data.svInfo.emplace_back();  // no orbit, no anchors
  // Band 0 has no wire band, but its correction is not dropped: the entry stays, marked
  // BAND_UNSET.
  data.bandCorrections = {{6, 1.5, 0.5f}, {0, 1, 1}};
  data.klobuchar = std::make_unique<gnss::KlobucharModelParameters>();
  // With one parameter set, the others are still sent with their initial values, as alpha0 shows.
  data.klobuchar->beta3 = 2.5f;

  pd::MeasurementReportCallbackContents out;
  ASSERT_TRUE(gnss::Convert::toProtobuf(data, &out));
  ASSERT_EQ(out.sv_info_size(), 2);
  const pd::SvInfo& first = out.sv_info(0);
  EXPECT_EQ(first.position_source(), pd::SV_POSITION_SOURCE_SHORT_TERM_PREDICTIONS_FILE);
  ASSERT_EQ(first.anchor_positions_size(), 2);
  EXPECT_EQ(first.anchor_positions(1).position().z(), 8);
  EXPECT_EQ(first.polynomial_orbit().x_position_ecef_coefficients_size(), 4);
  EXPECT_EQ(first.polynomial_orbit().z_position_ecef_coefficients(3), 4);
  EXPECT_EQ(first.over_the_air_from_sv_health_l1(), pd::SV_HEALTH_INDICATION_HEALTHY);
  EXPECT_EQ(first.over_the_air_from_sv_health_l5(), pd::SV_HEALTH_INDICATION_UNKNOWN);
  EXPECT_EQ(first.integrity_health_l5(), pd::SV_HEALTH_INDICATION_UNSET);
  EXPECT_EQ(first.sv_band_corrections(0).band(), pd::BAND_GPS_QZSS_L5);
  EXPECT_FALSE(out.sv_info(1).has_polynomial_orbit());
  EXPECT_EQ(out.sv_info(1).position_source(), pd::SV_POSITION_SOURCE_UNSET);
  EXPECT_EQ(out.rx_band_corrections(0).band(), pd::BAND_BEIDOU_B1c);
  EXPECT_EQ(out.rx_band_corrections(1).band(), pd::BAND_UNSET);
  EXPECT_EQ(out.klobuchar_model().beta3(), 2.5f);
  EXPECT_TRUE(out.klobuchar_model().has_alpha0());

  // With no input at all, the Klobuchar model is absent but the time conversion message is still
  // present, though its parts may be missing.
  gnss::MeasurementData empty;
  pd::MeasurementReportCallbackContents bare;
  gnss::Convert::toProtobuf(empty, &bare);
  EXPECT_FALSE(bare.has_klobuchar_model());
  EXPECT_TRUE(bare.has_time_conversion());
  EXPECT_FALSE(gnss::Convert::toProtobuf(empty, nullptr));
}

// Three ways to mark a value as missing are covered: a NaN for the densities and usage values, an
// explicit Set flag for durations and metadata, and none for the channel id, which is sent
// regardless.
TEST(ConvertMeasurement, ExtensionFieldsFollowTheirFlags) {
  gnss::Measurement m = validGpsMeasurement();
  // Refers to the object that m owns, so it must not be used once m has been moved into
  // convertOne.
  gnss::MeasurementExtension& e = *m.extension;
  e.jammerCn0DbHz = std::nanf("");
  e.fullSvTimeNanoseconds = 1e9;
  e.fullSvTimeUncertaintyNanoseconds = 3;
  e.fullSvTimeSource = 4;
  // The innovation is valid while residual and uncertainty are both NaN. That pair is consistent,
  // so the extension survives and just the two NaN fields are left out.
  e.svTimeUsage = {1, std::nanf(""), std::nanf("")};
  e.codeLockDurationSeconds = 2;
  e.codeLockDurationSet = true;
  e.metadata = {0x00, 0xFF};
  e.metadataFormat = 3;
  e.metadataSet = true;
  const pd::MeasurementExtension out = convertOne(std::move(m)).extension();
  EXPECT_FALSE(out.has_jammer_cn0_dbhz());
  EXPECT_TRUE(out.has_snr_at_correlator_output());
  EXPECT_EQ(out.full_sv_time().full_sv_time_source(), pd::FULL_SV_TIME_SOURCE_POSITION_ONLY);
  EXPECT_TRUE(out.sv_time_usage_nanoseconds().has_innovation());
  EXPECT_FALSE(out.sv_time_usage_nanoseconds().has_residual());
  EXPECT_FALSE(out.sv_time_usage_nanoseconds().has_final_uncertainty());
  EXPECT_TRUE(out.frequency_offset_usage_ppb().has_residual());
  EXPECT_EQ(out.code_lock_duration_seconds(), 2);
  EXPECT_FALSE(out.has_frequency_lock_duration_seconds());
  // The length is given explicitly because the first byte is zero; built from the literal alone,
  // the string would be empty.
  EXPECT_EQ(out.metadata(), std::string("\x00\xff", 2));
  EXPECT_EQ(out.metadata_format(), 3u);
  EXPECT_TRUE(out.has_channel_id());
}

// Engine records filled from a fixed seed, including values outside every
// mapping: each enumeration value the converters set is a listed one.
TEST(ConvertMeasurement, ThousandSeededRecordsSetOnlyListedEnumerationValues) {
  // The fixed seed makes every run build the same records, so a reported record number can be
  // reproduced. Adding, removing or reordering a call to next() changes the values that follow it.
  uint32_t seed = 4242;
  auto next = [&seed] {
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
    seed = seed * 1103515245u + 12345u;
    // Skips the low eight bits, since the lowest bits of such a generator repeat after very few
    // steps.
    return (seed >> 8) & 0xFFFF;
  };
  for (int i = 0; i < 1000; ++i) {
    gnss::Fix fix = sampleFix();
    // Gives -10 to 119. As in the lines below, the range reaches past the mapped values on both
    // sides so that the fallbacks are exercised too.
    fix.reliability = static_cast<int32_t>(next() % 130) - 10;
    fix.gnssContent = static_cast<int32_t>(next() % 9) - 2;
    fix.estimationTechnology = static_cast<int32_t>(next() % 9) - 2;
    gnss::TimeTransferData transfer;
    transfer.quality = static_cast<int32_t>(next() % 10) - 2;

    gnss::MeasurementData data;
    using Info = gnss::TimeConversionInfo;
    data.timeConversion.gps = std::make_unique<Info::Gps>();
    // Week 0 or 1, so that the GPS part is sometimes without a week.
    data.timeConversion.gps->week = static_cast<uint16_t>(next() % 2);
    data.timeConversion.gps->currentLeapSeconds = static_cast<int16_t>(next() % 20);
    data.timeConversion.gps->leapSecondChangeKnowledge = static_cast<uint8_t>(next() % 6);
    for (int k = 0; k < 3; ++k) {
      gnss::Measurement m = validGpsMeasurement();
      // Gives 1 to 64; the last is a single bit too, but belongs to none of the six systems.
      m.satelliteSystem = 1 << (next() % 7);
      m.band = static_cast<uint8_t>(next() % 13);
      m.glonassSlotSource = static_cast<uint8_t>(next() % 6);
      m.svNumber = static_cast<uint8_t>(next() % 256);
      m.multipathIndicator = static_cast<uint8_t>(next() % 6);
      m.extension->fullSvTimeSource = static_cast<int32_t>(next() % 8) - 1;
      m.extension->svTimeDetectionMethod = static_cast<uint8_t>(next() % 7);
      // Starts at 1 because a 0 would invalidate the measurement, and its extension would then not
      // be sent.
      m.extension->frequencyDetectionMethod = static_cast<uint8_t>(1 + next() % 6);
      data.report.measurements.push_back(std::move(m));
      gnss::SvInfo sv;
      sv.satelliteSystem = 2;
      sv.svNumber = static_cast<uint8_t>(next() % 30);
      sv.glonassSlotSource = static_cast<uint8_t>(next() % 6);
      sv.positionSource = static_cast<uint8_t>(next() % 7);
      sv.msBasedHealthL5 = static_cast<uint8_t>(next() % 5);
      sv.bandCorrections = {{static_cast<uint8_t>(next() % 13), 0, 0, 0}};
      data.svInfo.push_back(std::move(sv));
    }
    // Fresh messages for each record: the time-transfer converter does not clear its output, so a
    // reused one could carry values over from the record before.
    proto::gnss::Fix fixOut;
    proto::gnss::TimeTransferDataExtend transferOut;
    pd::MeasurementReportCallbackContents measOut;
    ASSERT_TRUE(gnss::Convert::toProtobuf(fix, {}, &fixOut));
    ASSERT_TRUE(ProtobufUtil::toProtobuf(transfer, 1, 2, 3, &transferOut));
    ASSERT_TRUE(gnss::Convert::toProtobuf(data, &measOut));
    for (const google::protobuf::Message* message :
         std::initializer_list<const google::protobuf::Message*>{&fixOut, &transferOut, &measOut}) {
      const auto unlisted = orbitd::test::unlistedEnumValues(*message);
      // The message after the assertion is evaluated only when it fails, so front() is not called
      // on an empty list.
      ASSERT_TRUE(unlisted.empty()) << "record " << i << ": " << unlisted.front();
    }
  }
}

}  // namespace
