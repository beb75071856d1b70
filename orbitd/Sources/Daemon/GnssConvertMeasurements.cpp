// gnss::Convert::toProtobuf of the raw measurements of a PVTM report.

#include <cmath>

#include "orbitd/Sources/Daemon/GnssConvert.h"

namespace gnss::Convert {

namespace pd = Vesk::LogEntry::PrivateData;

namespace {

// Engine satellite systems (SatelliteSystem bit values).
constexpr int32_t kGps = 1;
constexpr int32_t kGlonass = 2;
constexpr int32_t kBeidou = 4;
constexpr int32_t kGalileo = 8;
constexpr int32_t kQzss = 16;
constexpr int32_t kSbas = 32;

bool finite(double value) { return std::isfinite(value); }

pd::Band bandToProtobuf(uint8_t band) {
  switch (band) {
    case 1: return pd::BAND_GPS_QZSS_L1CA;
    case 2: return pd::BAND_GPS_QZSS_L2C;
    case 3: return pd::BAND_GPS_QZSS_L5;
    case 4: return pd::BAND_GLONASS_L1F;
    case 5: return pd::BAND_BEIDOU_B1i;
    case 6: return pd::BAND_BEIDOU_B1c;
    case 7: return pd::BAND_BEIDOU_B2a;
    case 8: return pd::BAND_GALILEO_E1;
    case 9: return pd::BAND_GALILEO_E5a;
    case 10: return pd::BAND_SBAS_L1;
    default: return pd::BAND_UNSET;
  }
}

pd::SvPositionSource positionSourceToProtobuf(uint8_t source) {
  switch (source) {
    case 1: return pd::SV_POSITION_SOURCE_EPHEMERIS_OVER_THE_AIR;
    case 2: return pd::SV_POSITION_SOURCE_BROADCAST_EPHEMERIS_FILE;
    case 3: return pd::SV_POSITION_SOURCE_SHORT_TERM_PREDICTIONS_FILE;
    case 4: return pd::SV_POSITION_SOURCE_LONG_TERM_PREDICTIONS_FILE;
    default: return pd::SV_POSITION_SOURCE_UNSET;
  }
}

pd::SvHealthIndication healthToProtobuf(uint8_t health) {
  switch (health) {
    case 0: return pd::SV_HEALTH_INDICATION_UNKNOWN;
    case 1: return pd::SV_HEALTH_INDICATION_HEALTHY;
    case 2: return pd::SV_HEALTH_INDICATION_UNHEALTHY;
    default: return pd::SV_HEALTH_INDICATION_UNSET;
  }
}

pd::MultipathIndicator multipathToProtobuf(uint8_t multipath) {
  switch (multipath) {
    case 0: return pd::MULTIPATH_INDICATOR_UNKNOWN;
    case 1: return pd::MULTIPATH_INDICATOR_PRESENT;
    case 2: return pd::MULTIPATH_INDICATOR_NOT_PRESENT;
    default: return pd::MULTIPATH_INDICATOR_UNSET;
  }
}

pd::MeasurementDetectionMethod detectionToProtobuf(uint8_t method) {
  return method <= 4 ? static_cast<pd::MeasurementDetectionMethod>(method + 2)
                     : pd::MEASUREMENT_DETECTION_METHOD_UNSET;
}

pd::FullSvTimeSource fullSvTimeSourceToProtobuf(int32_t source) {
  return source >= 1 && source <= 4 ? static_cast<pd::FullSvTimeSource>(source + 1)
                                    : pd::FULL_SV_TIME_SOURCE_UNSET;
}

pd::GlonassSlotSource slotSourceToProtobuf(uint8_t source) {
  return source >= 1 && source <= 3 ? static_cast<pd::GlonassSlotSource>(source + 1)
                                    : pd::GLONASS_SLOT_SOURCE_UNSET;
}

pd::LeapSecondChangeKnowledge leapChangeToProtobuf(uint8_t knowledge) {
  return knowledge <= 2 ? static_cast<pd::LeapSecondChangeKnowledge>(knowledge + 2)
                        : pd::LEAP_SECOND_CHANGE_KNOWLEDGE_PROTOBUF_UNSET;
}

bool isGlonassSlot(uint8_t number) { return number >= 1 && number <= 24; }

void svIdToProtobuf(int32_t system, uint8_t number, uint8_t slotSource, int8_t frequencyNumber,
                    pd::SvId* id) {
  id->set_system(static_cast<uint32_t>(system));
  pd::ConstellationId* constellation = id->mutable_constel_id();
  switch (system) {
    case kGps: constellation->set_gps_prn(number); break;
    case kBeidou: constellation->set_beidou_ranging_code(number); break;
    case kGalileo: constellation->set_galileo_spreading_code(number); break;
    case kQzss: constellation->set_qzss_prn(number); break;
    case kSbas: constellation->set_sbas_prn(number); break;
    case kGlonass: {
      pd::GlonassId* glonass = constellation->mutable_glonass_id();
      glonass->set_freq_num(frequencyNumber);
      if (isGlonassSlot(number)) {
        pd::GlonassSlotInfo* slot = glonass->mutable_slot_info();
        slot->set_slot_num(number);
        slot->set_slot_source(slotSourceToProtobuf(slotSource));
      }
      break;
    }
    default: break;
  }
}

// Each band's sub-message takes its flags f1..f10 in the order of its fields.
void syncStateToProtobuf(const gnss::Measurement& m, pd::SyncState* sync) {
  const auto& f = m.syncFlags;
  sync->set_band(pd::BAND_UNSET);
  if (m.band < 1 || m.band > 10) return;
  sync->set_band(bandToProtobuf(m.band));
  switch (m.band) {
    case 1: {
      auto* s = sync->mutable_gps_l1();
      s->set_code_lock(f[0]);
      s->set_nav_bit(f[1]);
      s->set_subframe(f[2]);
      s->set_tow_decoded(f[3]);
      break;
    }
    case 2: {
      auto* s = sync->mutable_gps_l2c();
      s->set_cm_code_lock(f[0]);
      s->set_cl_code_lock(f[1]);
      s->set_c_nav_bit(f[2]);
      s->set_c_nav_frame(f[3]);
      s->set_tow_decoded(f[4]);
      break;
    }
    case 3: {
      auto* s = sync->mutable_gps_l5();
      s->set_code_lock(f[0]);
      s->set_c_nav_bit(f[1]);
      s->set_c_nav_frame(f[2]);
      s->set_tow_decoded(f[3]);
      break;
    }
    case 4: {
      auto* s = sync->mutable_glonass_l1f();
      s->set_code_lock(f[0]);
      s->set_symbol(f[1]);
      s->set_nav_bit(f[2]);
      s->set_string(f[3]);
      s->set_tod_decoded(f[4]);
      break;
    }
    case 5:
    case 6: {
      auto* s = sync->mutable_beidou_b1();
      s->set_code_lock(f[0]);
      s->set_nav_bit(f[1]);
      s->set_subframe(f[2]);
      s->set_tow_decoded(f[3]);
      break;
    }
    case 7: {
      auto* s = sync->mutable_beidou_b2();
      s->set_code_lock(f[0]);
      s->set_nav_bit(f[1]);
      s->set_subframe(f[2]);
      s->set_tow_decoded(f[3]);
      break;
    }
    case 8: {
      auto* s = sync->mutable_galileo_e1();
      s->set_e1bc_code_lock(f[0]);
      s->set_e1c_code_lock(f[1]);
      s->set_e1b_page(f[2]);
      s->set_tow_decoded(f[3]);
      break;
    }
    case 9: {
      auto* s = sync->mutable_galileo_e5();
      s->set_e5b_prim_code_lock(f[0]);
      s->set_e5a_prim_code_lock(f[1]);
      s->set_e5_alt_boc_prim_code_lock(f[2]);
      s->set_e5b_data_bit(f[3]);
      s->set_e5a_data_bit(f[4]);
      s->set_e5b_sec_code_lock(f[5]);
      s->set_e5a_sec_code_lock(f[6]);
      s->set_e5b_page_sync(f[7]);
      s->set_e5a_page_sync(f[8]);
      s->set_tow_decoded(f[9]);
      break;
    }
    case 10: {
      auto* s = sync->mutable_sbas_l1();
      s->set_code_lock(f[0]);
      s->set_symbol(f[1]);
      s->set_message(f[2]);
      break;
    }
  }
}

bool svNumberFitsSystem(const gnss::Measurement& m) {
  const int n = m.svNumber;
  switch (m.satelliteSystem) {
    case kGps: return n >= 1 && n <= 32;
    case kGlonass: return m.glonassFrequencyNumber >= -7 && m.glonassFrequencyNumber <= 6;
    case kBeidou: return n >= 1 && n <= 63;
    case kGalileo: return n >= 1 && n <= 50;
    case kQzss: return n >= 193 && n <= 202;
    case kSbas: return n >= 120 && n <= 192;
    default: return false;
  }
}

bool bandFitsSystem(const gnss::Measurement& m) {
  switch (m.satelliteSystem) {
    case kGps:
    case kQzss: return m.band >= 1 && m.band <= 3;
    case kGlonass:
      return m.band == 4 && isGlonassSlot(m.svNumber) == (m.glonassSlotSource != 0);
    case kBeidou: return m.band >= 5 && m.band <= 7;
    case kGalileo: return m.band == 8 || m.band == 9;
    case kSbas: return m.band == 10;
    default: return false;
  }
}

bool usageTripleIsValid(const gnss::SvMeasurementUsage& usage) {
  return finite(usage.innovation) && finite(usage.residual) == finite(usage.finalUncertainty);
}

bool extensionIsValid(const gnss::MeasurementExtension& e) {
  return finite(e.snrAtCorrelatorOutput) && usageTripleIsValid(e.svTimeUsage) &&
         usageTripleIsValid(e.frequencyOffsetUsage) && usageTripleIsValid(e.carrierPhaseUsage) &&
         e.svTimeDetectionMethod != 0 && e.frequencyDetectionMethod != 0;
}

bool measurementIsValid(const gnss::Measurement& m) {
  if (!svNumberFitsSystem(m)) return false;
  if (m.band < 1 || m.band > 10) return false;
  if (m.startTimeNanoseconds == gnss::kInvalidNanoseconds ||
      m.endTimeNanoseconds == gnss::kInvalidNanoseconds ||
      m.applicabilityTimeNanoseconds == gnss::kInvalidNanoseconds ||
      m.endTimeNanoseconds < m.startTimeNanoseconds) {
    return false;
  }
  if (!(m.cn0DbHz >= 0)) return false;  // NaN fails
  if (!bandFitsSystem(m)) return false;
  return m.extension == nullptr || extensionIsValid(*m.extension);
}

void usageToProtobuf(const gnss::SvMeasurementUsage& usage, pd::SvMeasurementUsage* out) {
  out->set_innovation(usage.innovation);
  if (!usageTripleIsValid(usage)) return;
  if (finite(usage.finalUncertainty)) out->set_final_uncertainty(usage.finalUncertainty);
  if (finite(usage.residual)) out->set_residual(usage.residual);
}

void extensionToProtobuf(const gnss::MeasurementExtension& e, pd::MeasurementExtension* out) {
  if (finite(e.jammerCn0DbHz)) out->set_jammer_cn0_dbhz(e.jammerCn0DbHz);
  out->set_snr_at_correlator_output(e.snrAtCorrelatorOutput);
  if (finite(e.fullSvTimeNanoseconds) && finite(e.fullSvTimeUncertaintyNanoseconds) &&
      e.fullSvTimeSource != 0) {
    pd::FullSvTime* full = out->mutable_full_sv_time();
    full->set_derived_full_sv_time_nanoseconds(e.fullSvTimeNanoseconds);
    full->set_derived_full_sv_time_unc_nanoseconds(e.fullSvTimeUncertaintyNanoseconds);
    full->set_full_sv_time_source(fullSvTimeSourceToProtobuf(e.fullSvTimeSource));
  }
  out->set_channel_id(e.channel);
  out->set_noncoherent_interval_count(e.noncoherentIntervalCount);
  out->set_coherent_integration_ms(e.coherentIntegrationMs);
  out->set_sv_time_detection_method(detectionToProtobuf(e.svTimeDetectionMethod));
  out->set_frequency_detection_method(detectionToProtobuf(e.frequencyDetectionMethod));
  usageToProtobuf(e.svTimeUsage, out->mutable_sv_time_usage_nanoseconds());
  usageToProtobuf(e.frequencyOffsetUsage, out->mutable_frequency_offset_usage_ppb());
  usageToProtobuf(e.carrierPhaseUsage, out->mutable_carrier_phase_usage_nanoseconds());
  if (e.codeLockDurationSet) out->set_code_lock_duration_seconds(e.codeLockDurationSeconds);
  if (e.frequencyLockDurationSet) {
    out->set_frequency_lock_duration_seconds(e.frequencyLockDurationSeconds);
  }
  if (e.metadataSet) {
    out->set_metadata(std::string(e.metadata.begin(), e.metadata.end()));
    out->set_metadata_format(e.metadataFormat);
  }
}

void measurementToProtobuf(const gnss::Measurement& m, pd::Measurement* out) {
  svIdToProtobuf(m.satelliteSystem, m.svNumber, m.glonassSlotSource, m.glonassFrequencyNumber,
                 out->mutable_id());
  syncStateToProtobuf(m, out->mutable_sync_state());
  out->set_start_time_nanoseconds(m.startTimeNanoseconds);
  out->set_end_time_nanoseconds(m.endTimeNanoseconds);
  out->set_applicability_time_nanoseconds(m.applicabilityTimeNanoseconds);
  out->set_cn0_dbhz(m.cn0DbHz);
  out->set_multipath_indicator(multipathToProtobuf(m.multipathIndicator));
  out->set_is_usable(m.isUsable);
  if (!measurementIsValid(m)) return;

  if (m.svTimeNanoseconds >= 0 && m.svTimeUncertaintyNanoseconds > 0) {
    pd::SvTime* svTime = out->mutable_sv_time();
    svTime->set_time_nanoseconds(m.svTimeNanoseconds);
    svTime->set_time_unc_nanoseconds(m.svTimeUncertaintyNanoseconds);
  }
  if (finite(m.frequencyOffsetPpb) && m.frequencyOffsetUncertaintyPpb > 0) {
    pd::FrequencyOffset* offset = out->mutable_frequency_offset();
    offset->set_frequency_offset_ppb(m.frequencyOffsetPpb);
    offset->set_frequency_offset_unc_ppb(m.frequencyOffsetUncertaintyPpb);
  }
  if (finite(m.averagedFrequencyOffsetPpb) && m.averagedFrequencyOffsetUncertaintyPpb > 0) {
    pd::FrequencyOffset* offset = out->mutable_averaged_frequency_offset();
    offset->set_frequency_offset_ppb(m.averagedFrequencyOffsetPpb);
    offset->set_frequency_offset_unc_ppb(m.averagedFrequencyOffsetUncertaintyPpb);
  }
  if (m.phaseStartTimeNanoseconds != gnss::kInvalidNanoseconds &&
      m.phaseEndTimeNanoseconds != gnss::kInvalidNanoseconds &&
      m.phaseEndTimeNanoseconds >= m.phaseStartTimeNanoseconds &&
      finite(m.accumulatedPhaseNanoseconds) && m.accumulatedPhaseUncertaintyNanoseconds > 0) {
    pd::PhaseTracking* phase = out->mutable_phase_tracking();
    phase->set_phase_start_time_nanoseconds(m.phaseStartTimeNanoseconds);
    phase->set_phase_end_time_nanoseconds(m.phaseEndTimeNanoseconds);
    phase->set_accumulated_phase_nanoseconds(m.accumulatedPhaseNanoseconds);
    phase->set_accumulated_phase_unc_nanoseconds(m.accumulatedPhaseUncertaintyNanoseconds);
    phase->set_cycle_slips_detected(m.cycleSlipsDetected);
  }
  if (m.extension != nullptr) extensionToProtobuf(*m.extension, out->mutable_extension());
}

void clockToProtobuf(const gnss::MeasurementReport& r, pd::Clock* clock) {
  clock->set_clock_nanoseconds(r.receiverClockNanoseconds);
  pd::ReceiverClockCorrections* corrections = clock->mutable_corrections();
  corrections->set_frequency_correction_ppb(r.frequencyCorrectionPpb);
  corrections->set_cummulative_phase_correction_nanoseconds(r.cumulativePhaseCorrectionNanoseconds);
  if (r.receiverClockNanoseconds == gnss::kInvalidNanoseconds) return;

  const bool correctionsFinite =
      finite(r.frequencyCorrectionPpb) && finite(r.cumulativePhaseCorrectionNanoseconds);
  if (correctionsFinite && r.offsetFromGpsNanoseconds != gnss::kInvalidOffsetNanoseconds &&
      r.subNanosecondOffsetNanoseconds >= -0.5f && r.subNanosecondOffsetNanoseconds <= 0.5f &&
      r.offsetUncertaintyNanoseconds > 0 && finite(r.driftPpb) && r.driftUncertaintyPpb > 0.5f) {
    pd::ReceiverToGpsTimeConversion* toGps = clock->mutable_receiver_to_gps_time();
    toGps->set_offset_nanoseconds(r.offsetFromGpsNanoseconds);
    toGps->set_sub_nanosecond_offset_nanoseconds(r.subNanosecondOffsetNanoseconds);
    toGps->set_offset_uncertainty_nanoseconds(r.offsetUncertaintyNanoseconds);
    toGps->set_drift_ppb(r.driftPpb);
    toGps->set_drift_uncertainty_ppb(r.driftUncertaintyPpb);
  }
  if (correctionsFinite && finite(r.frequencyNoisePpbPerSecondPerRtHz) &&
      finite(r.phaseNoisePpbPerRtHz) && finite(r.frequencyVariancePpb2) &&
      finite(r.phaseVarianceNanoseconds2)) {
    pd::ReceiverClockModel* model = clock->mutable_model();
    model->set_frequency_noise_ppb_per_second_per_rthz(
        static_cast<float>(r.frequencyNoisePpbPerSecondPerRtHz));
    model->set_phase_noise_ppb_per_rthz(static_cast<float>(r.phaseNoisePpbPerRtHz));
    model->set_frequency_variance_ppb2(static_cast<float>(r.frequencyVariancePpb2));
    model->set_phase_variance_nanoseconds2(static_cast<float>(r.phaseVarianceNanoseconds2));
  }
}

void gpsTimeToProtobuf(const gnss::TimeConversionInfo::Gps& g, pd::TimeConversionInfo* out) {
  using Info = gnss::TimeConversionInfo;
  constexpr uint8_t kChanging = 2;
  const bool consistent = g.timeOfLeapSecondChange == 0
                              ? g.leapSecondChangeKnowledge != kChanging
                              : (g.leapSecondChangeKnowledge == kChanging) ==
                                    (g.newLeapSeconds != Info::kInvalidLeapSeconds);
  const bool leapValid = g.currentLeapSeconds != Info::kInvalidLeapSeconds && consistent;
  const bool utcValid = g.utcApplicableTimeNanoseconds != 0 && finite(g.utcOffsetNanoseconds) &&
                        finite(g.utcDriftPpb) && finite(g.utcAccelPpbPerSecond);
  if (g.week == 0 && !leapValid && !utcValid) return;

  pd::GpsTimeInfo* gps = out->mutable_gps();
  gps->set_week(g.week);
  if (leapValid) {
    pd::LeapSecondInfo* leap = gps->mutable_leap_second();
    leap->set_current_leap_second(static_cast<uint32_t>(g.currentLeapSeconds));
    leap->set_change_knowledge(leapChangeToProtobuf(g.leapSecondChangeKnowledge));
    if (g.timeOfLeapSecondChange != 0 && g.leapSecondChangeKnowledge == kChanging &&
        g.newLeapSeconds != Info::kInvalidLeapSeconds) {
      pd::LeapSecondChange* change = leap->mutable_new_leap_second();
      change->set_time_of_change(g.timeOfLeapSecondChange);
      change->set_new_leap_second(g.newLeapSeconds);
    }
  }
  if (utcValid) {
    pd::GpsToUtcConversion* utc = gps->mutable_conversion();
    utc->set_applicable_time_nanoseconds(g.utcApplicableTimeNanoseconds);
    utc->set_offset_nanoseconds(g.utcOffsetNanoseconds);
    utc->set_drift_ppb(g.utcDriftPpb);
    utc->set_accel_ppb_per_second(g.utcAccelPpbPerSecond);
  }
}

void glonassTimeToProtobuf(const gnss::TimeConversionInfo::Glonass& g,
                           pd::TimeConversionInfo* out) {
  const bool periodValid = g.fourYearPeriod != 0 && g.day >= 1 && g.day <= 1461;
  const bool conversionValid = g.gpsCollectionTimeNanoseconds != 0 && finite(g.gpsOffsetNanoseconds);
  if (!periodValid && !conversionValid) return;
  pd::GlonassTimeInfo* glonass = out->mutable_glonass();
  glonass->set_four_week_period(g.fourYearPeriod);
  glonass->set_day(g.day);
  if (conversionValid) {
    pd::GlonassSubsecondConversion* toGps = glonass->mutable_gps_time_conversion();
    toGps->set_collection_time_nanoseconds(g.gpsCollectionTimeNanoseconds);
    toGps->set_offset_time_nanoseconds(g.gpsOffsetNanoseconds);
  }
}

// BeiDou and Galileo share one rule; `part` creates the system's part of the message.
template <typename TimeInfo>
void weekTimeToProtobuf(const gnss::TimeConversionInfo::WeekAndGpsConversion& w,
                        TimeInfo* (pd::TimeConversionInfo::*part)(), pd::TimeConversionInfo* out) {
  const bool conversionValid = w.gpsApplicableTimeNanoseconds != 0 &&
                               finite(w.gpsOffsetNanoseconds) && finite(w.gpsDriftPpb);
  if (w.week == 0 && !conversionValid) return;
  TimeInfo* info = (out->*part)();
  info->set_week(w.week);
  if (conversionValid) {
    pd::SubSecondConversion* toGps = info->mutable_gps_time_conversion();
    toGps->set_applicable_time_nanoseconds(w.gpsApplicableTimeNanoseconds);
    toGps->set_offset_nanoseconds(w.gpsOffsetNanoseconds);
    toGps->set_drift_ppb(w.gpsDriftPpb);
  }
}

void svInfoToProtobuf(const gnss::SvInfo& sv, pd::SvInfo* out) {
  svIdToProtobuf(sv.satelliteSystem, sv.svNumber, sv.glonassSlotSource, sv.glonassFrequencyNumber,
                 out->mutable_id());
  out->set_position_source(positionSourceToProtobuf(sv.positionSource));
  for (const gnss::SvPositionAtTime& anchor : sv.anchorPositions) {
    pd::SvPositionAtTime* position = out->add_anchor_positions();
    position->set_applicable_time_nanoseconds(anchor.applicableTimeNanoseconds);
    pd::Wgs84Ecef* ecef = position->mutable_position();
    ecef->set_x(anchor.x);
    ecef->set_y(anchor.y);
    ecef->set_z(anchor.z);
  }
  if (sv.polynomialOrbit != nullptr) {
    const gnss::PolynomialOrbit& orbit = *sv.polynomialOrbit;
    pd::PolynomialOrbit* polynomial = out->mutable_polynomial_orbit();
    polynomial->set_fit_validity_start_time_ns(orbit.fitValidityStartNanoseconds);
    polynomial->set_fit_validity_end_time_ns(orbit.fitValidityEndNanoseconds);
    for (double c : orbit.xCoefficients) polynomial->add_x_position_ecef_coefficients(c);
    for (double c : orbit.yCoefficients) polynomial->add_y_position_ecef_coefficients(c);
    for (double c : orbit.zCoefficients) polynomial->add_z_position_ecef_coefficients(c);
  }
  out->set_reference_time_nanoseconds(sv.referenceTimeNanoseconds);
  out->set_clock_bias_correction_nanoseconds(sv.clockBiasCorrectionNanoseconds);
  out->set_clock_frequency_correction_ppb(sv.clockFrequencyCorrectionPpb);
  out->set_clock_frequency_change_correction_ppb_per_sec(sv.clockFrequencyChangeCorrectionPpbPerSec);
  out->set_clock_frequency_accel_correction_ppb_per_sec_per_sec(
      sv.clockFrequencyAccelCorrectionPpbPerSec2);
  out->set_range_accuracy_position_m(sv.rangeAccuracyPositionM);
  out->set_range_accuracy_clock_nanoseconds(sv.rangeAccuracyClockNanoseconds);
  out->set_over_the_air_from_sv_health_l1(healthToProtobuf(sv.overTheAirFromSvHealthL1));
  out->set_over_the_air_from_sv_health_l5(healthToProtobuf(sv.overTheAirFromSvHealthL5));
  out->set_over_the_air_from_other_sv_health_l1(healthToProtobuf(sv.overTheAirFromOtherSvHealthL1));
  out->set_over_the_air_from_other_sv_health_l5(healthToProtobuf(sv.overTheAirFromOtherSvHealthL5));
  out->set_assistance_file_health_l1(healthToProtobuf(sv.assistanceFileHealthL1));
  out->set_assistance_file_health_l5(healthToProtobuf(sv.assistanceFileHealthL5));
  out->set_ms_based_health_l1(healthToProtobuf(sv.msBasedHealthL1));
  out->set_ms_based_health_l5(healthToProtobuf(sv.msBasedHealthL5));
  out->set_integrity_health_l1(healthToProtobuf(sv.integrityHealthL1));
  out->set_integrity_health_l5(healthToProtobuf(sv.integrityHealthL5));
  for (const gnss::SvBandCorrections& band : sv.bandCorrections) {
    pd::SvBandCorrections* corrections = out->add_sv_band_corrections();
    corrections->set_band(bandToProtobuf(band.band));
    corrections->set_tropospheric_nanoseconds(band.troposphericNanoseconds);
    corrections->set_ionospheric_nanoseconds(band.ionosphericNanoseconds);
    corrections->set_tx_group_delay_nanoseconds(band.txGroupDelayNanoseconds);
  }
}

}  // namespace

bool toProtobuf(const gnss::MeasurementData& data, pd::MeasurementReportCallbackContents* out) {
  if (out == nullptr) return false;

  pd::ReceivedTimeStamp* received = out->mutable_received_timestamp();
  received->set_lumaro_absolute_sec(data.receiptCalendarSeconds);
  received->set_absolute_sec(data.receiptAbsoluteSeconds);
  received->set_continuous_sec(data.receiptContinuousSeconds);

  out->set_meas_applicability_time_continuous_sec(data.applicabilityContinuousSeconds);
  out->set_meas_applicability_time_uncertainty_sec(data.applicabilityUncertaintySeconds);
  pd::TimeConversionInfo* timeConversion = out->mutable_time_conversion();
  const gnss::TimeConversionInfo& tc = data.timeConversion;
  if (tc.gps != nullptr) gpsTimeToProtobuf(*tc.gps, timeConversion);
  if (tc.glonass != nullptr) glonassTimeToProtobuf(*tc.glonass, timeConversion);
  if (tc.beidou != nullptr) {
    weekTimeToProtobuf(*tc.beidou, &pd::TimeConversionInfo::mutable_beidou, timeConversion);
  }
  if (tc.galileo != nullptr) {
    weekTimeToProtobuf(*tc.galileo, &pd::TimeConversionInfo::mutable_galileo, timeConversion);
  }

  for (const gnss::SvInfo& sv : data.svInfo) svInfoToProtobuf(sv, out->add_sv_info());

  for (const gnss::ReceiverBandCorrections& band : data.bandCorrections) {
    pd::ReceiverBandCorrections* corrections = out->add_rx_band_corrections();
    corrections->set_band(bandToProtobuf(band.band));
    corrections->set_rf_time_bias_nanoseconds(band.rfTimeBiasNanoseconds);
    corrections->set_rf_time_bias_uncertainty_nanoseconds(band.rfTimeBiasUncertaintyNanoseconds);
  }

  if (data.klobuchar != nullptr) {
    const gnss::KlobucharModelParameters& k = *data.klobuchar;
    pd::KlobucharModelParameters* model = out->mutable_klobuchar_model();
    model->set_decode_time_full_gps_ns(k.decodeTimeFullGpsNanoseconds);
    model->set_alpha0(k.alpha0);
    model->set_alpha1(k.alpha1);
    model->set_alpha2(k.alpha2);
    model->set_alpha3(k.alpha3);
    model->set_beta0(k.beta0);
    model->set_beta1(k.beta1);
    model->set_beta2(k.beta2);
    model->set_beta3(k.beta3);
  }

  pd::MeasurementReport* report = out->mutable_meas_report();
  clockToProtobuf(data.report, report->mutable_clock());
  for (const gnss::Measurement& m : data.report.measurements) {
    measurementToProtobuf(m, report->add_measurements());
  }
  return true;
}

}  // namespace gnss::Convert
