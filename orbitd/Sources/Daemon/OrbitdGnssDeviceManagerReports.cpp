// Time transfer and report configuration requests, and the engine's
// reports that reach the device manager (positions, NMEA, power, pulse
// marks). Requests on the device queue; report callbacks start on the
// engine's threads.

#include <cmath>
#include <mutex>

#include "orbitd/Sources/Daemon/GnssConvert.h"
#include "orbitd/Sources/Daemon/GnssMeasurementUsability.h"
#include "orbitd/Sources/Daemon/NmeaLogging.h"
#include "orbitd/Sources/Daemon/OrbitdDiagnosticReport.h"
#include "orbitd/Sources/Daemon/OrbitdFixSanity.h"
#include "orbitd/Sources/Daemon/OrbitdGnssDeviceManager.h"
#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPerformanceSummary.h"
#include "orbitd/Sources/Daemon/OrbitdPlatformInfo.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "orbitd/Sources/Daemon/OrbitdTime.h"
#include "orbitd/Sources/Daemon/ProtobufUtil.h"
#include "platform/clock/Clock.h"

using proto::orbitd::Indication;
using proto::orbitd::Request;

namespace {

// Read once per process.
std::once_flag gProcessValuesOnce;
// Stays -1 until readProcessValues has run. No fix time lies below that, so the build time check
// in crosscheckFixTime cannot flag anything before then.
double gBuildWeekStartSec = -1;
bool gEnableMeasurementApi = false;

// Fills both globals on the first call. A thread that arrives during that call waits in call_once,
// so the values are complete whenever this returns; a preference changed later has no effect on
// this process.
void readProcessValues() {
  std::call_once(gProcessValuesOnce, [] {
    const int32_t week = orbitd::util::getGpsWeekFromBuildDate();
    orbitd::log::general().debug("#imag,set build week,%d", week);
    // Start of the build week in seconds, for comparison with fix times: week 2300, for example,
    // gives 2300 * 604800 = 1391040000.
    gBuildWeekStartSec = static_cast<double>(week) * 604800.0;
    gEnableMeasurementApi = OrbitdPreferences::instance()->enableMeasurementApi();
  });
}

// What is stored for a pulse the engine could not time: no valid week,
// uncertainty -1 and a receive time of all ones.
gnss::TimeTransferData invalidTimeTransferData() {
  gnss::TimeTransferData data;
  data.gpsTimeUncertaintyNanoseconds = -1;
  data.receiverClockNanoseconds = ~0ull;
  return data;
}

// The same clock and unit as fLastStopTime, so the two can be subtracted directly.
double continuousSecondsNow() { return static_cast<double>(orbitd::util::getContinuousTimeNs()) * 1e-9; }

}  // namespace

// Returns true when the request belongs to this group, and then respond has been called here or
// handed to the engine. A false return leaves respond uncalled, so the answer is still up to the
// caller. The engine must have a device, since the pointer is dereferenced before the type is
// looked at.
bool OrbitdGnssDeviceManager::handleReportRequest(const Request& request, const Completion& respond) {
  gnss::Device& device = *fEngine->device();
  switch (request.type()) {
    case Request::SET_PVTM_REPORT: {
      // Leaving the switch by break, here and for a missing NMEA mask, leads to the
      // kInvalidArgument answer at the end without any call to the engine.
      if (!request.has_set_pvtm_report()) break;
      const auto& report = request.set_pvtm_report();
      device.setPvtmReport(
          report.report_pvt(), report.report_measurement(), report.include_extended_measurement_info(),
          report.report_sv_info(), report.report_band_corrections(), report.report_time_conversion(),
          [this](std::unique_ptr<gnss::Fix> fix, std::unique_ptr<gnss::MeasurementReport> meas,
                 std::vector<gnss::SvInfo>&& svInfo, std::vector<gnss::ReceiverBandCorrections>&& corrections,
                 std::unique_ptr<gnss::TimeConversionInfo> timeConversion,
                 std::unique_ptr<gnss::KlobucharModelParameters> klobuchar) {
            // Ownership of the epoch's parts moves into the handoff, so the engine's callback does
            // no conversion itself. handlePvtm later gets them together as one Epoch.
            fReportPvtmHandoff->post(std::move(fix), std::move(meas), std::move(svInfo), std::move(corrections),
                                     std::move(timeConversion), std::move(klobuchar));
          },
          respond);
      return true;
    }
    case Request::SET_NMEA_HANDLER:
      if (!request.set_nmea_handler().has_nmea_mask()) break;
      device.setNmeaHandler(
          request.set_nmea_handler().nmea_mask(),
          [this](std::vector<std::string>&& sentences) { handleNmeaSentences(std::move(sentences)); }, respond);
      return true;
    case Request::SET_POWER_REPORT:
      device.setPowerReport(
          [this](std::unique_ptr<gnss::PwrMeasurement> measurement) {
            sendPowerMeasurementIndication(std::move(measurement));
          },
          respond);
      return true;
    case Request::SET_TIME_TRANSFER_PULSE:
      // Both halves of the pair, the GPIO mark and the engine's data, are emptied before the new
      // pulse is armed. Otherwise updateReceiverClockConversion could join a mark left from an
      // earlier pulse with the time of this one.
      fEngine->clearTimeMarkFromGpio();
      fTimeTransferFromGnssVendor = invalidTimeTransferData();
      fFromGnssVendorSet = false;
      device.timeTransferSetPulse(
          [this](gnss::Result result, gnss::TimeTransferData data) {
            constexpr const char* kGood =
                "#tt,goodTTData,isGpsWeekVld,%{public}d,towNs,%{public}llu,unc,%{public}.3f,rxNs,%{public}llu,code,"
                "%{public}d";
            constexpr const char* kBad =
                "#tt,badTTData,isGpsWeekVld,%{public}d,towNs,%{public}llu,unc,%{public}.3f,rxNs,%{public}llu,code,"
                "%{public}d";
            const auto& log = orbitd::log::general();
            const bool good = result == gnss::kSuccess;
            log.log(good ? platform::log::Level::Info : platform::log::Level::Error, good ? kGood : kBad,
                    data.isGpsWeekValid ? 1 : 0, static_cast<unsigned long long>(data.gpsNanoseconds),
                    static_cast<double>(data.gpsTimeUncertaintyNanoseconds),
                    static_cast<unsigned long long>(data.receiverClockNanoseconds),
                    good ? 1 : static_cast<int>(result));
            // Replaced only after logging, so the log shows what the engine really delivered. The
            // failed pulse still counts as the engine's half: once a GPIO mark is there too, the
            // indication goes out with the invalid values.
            if (!good) data = invalidTimeTransferData();
            // The pair's state belongs to the device queue, so the data is copied into the task
            // and stored there. Both assignments must come before the update, which reads them.
            fDeviceQueue->async([this, data] {
              fTimeTransferFromGnssVendor = data;
              fFromGnssVendorSet = true;
              updateReceiverClockConversion();
            });
          },
          respond, [](gnss::Result result) { orbitd::log::general().info("#tt,onCompleted,%d", static_cast<int>(result)); });
      return true;
    case Request::CLEAN_TIME_TRANSFER_PULSE:
      device.cleanTimeTransferPulse(respond);
      return true;
    default:
      return false;
  }
  // Reached only through break, when a request lacks the part it needs.
  respond(gnss::kInvalidArgument);
  return true;
}

// The fix path: converting each epoch into PVTM indications.
void OrbitdGnssDeviceManager::handlePvtm(PvtmHandoff::Epoch& epoch) {
  // The epoch's objects stay in it: the handoff frees them on the engine's
  // thread.
  const std::unique_ptr<gnss::Fix>& fix = epoch.fix;
  const std::unique_ptr<gnss::MeasurementReport>& meas = epoch.meas;
  // Must run before crosscheckFixTime and before gEnableMeasurementApi is read below; both use the
  // values it sets.
  readProcessValues();
  // Taken once, ahead of the conversion work, so that the fix and the measurements are converted
  // against the same receipt time and processing delay does not add to it.
  const double receipt = continuousSecondsNow();
  // One message for every epoch: clearing keeps the allocations of its 64
  // or so measurements and satellites for the next.
  Indication& indication = fPvtmIndication;
  // Also removes what an epoch dropped halfway left behind, and gives the message a known state
  // again after the last sendIndication moved from it.
  indication.Clear();
  indication.set_type(Indication::PVTM);
  // Called before anything is filtered or moved out, so the summary counts fixes that the sanity
  // check later drops and sees the measurements while they are still in place.
  fPerformanceSummary->onPvtm(fix.get(), meas.get());
  monitorOutsideActivity();

  if (fix) {
    const OrbitdFixSanity sanity = OrbitdFixSanity::check(*fix);
    const bool tarnik = OrbitdPlatformInfo::isTarnikFamily(OrbitdPlatformInfo::instance()->hardware());
    ReceiverClockConversion::ConvertedRxTime converted;
    // On the tarnik family the sanity result is ignored and the fix is passed on. Elsewhere one
    // failed part is enough to leave the fix out of the indication, while the rest of the epoch is
    // still handled.
    if (!tarnik && !sanity.sane()) {
      orbitd::log::warning().notice(
          "#gdm,pvtmCallback,dropping fix as it failed sanity check,%{public}d,%{public}d,%{public}d,%{public}d",
          sanity.position ? 1 : 0, sanity.velocity ? 1 : 0, sanity.time ? 1 : 0, sanity.course ? 1 : 0);
    } else {
      // Has to come before the conversion: it may add bits to the fix's spoofingFlags, and the
      // message is filled from the fix afterwards.
      crosscheckFixTime(*fix);
      if (fReceiverClockConversion.isRxClockValid(fix->receiverClockNanoseconds)) {
        converted = fReceiverClockConversion.feedPvtmCallback(fix->receiverClockNanoseconds, receipt);
      } else {
        // With no usable receiver clock value the receipt time stands in for the time of the fix,
        // with a full second of uncertainty. The age logged below is then 0.
        converted.convMctSec = receipt;
        converted.convMctUncSec = 1;
      }
      gnss::Convert::toProtobuf(*fix, converted, indication.mutable_fix());
    }
    // Set for a dropped fix as well: the watchdog asks whether the engine still produces fixes,
    // not whether they are good. An epoch with measurements alone does not count.
    fPvtmWatchdogKicked = true;
    const auto& log = orbitd::log::general();
    log.notice(
        "#gdm,Time,gpsNs,%{public}llu,gpsUncNs,%{public}.1f,clockNs,%{public}llu,convMctSec,%{public}.3f,"
        "convMctUncSec,%{public}.3f,age,%{public}.3f,iflags,%{public}llx",
        static_cast<unsigned long long>(fix->gpsNanoseconds), static_cast<double>(fix->gpsTimeUncertaintyNanoseconds),
        static_cast<unsigned long long>(fix->receiverClockNanoseconds), converted.convMctSec, converted.convMctUncSec,
        receipt - converted.convMctSec, static_cast<unsigned long long>(fix->spoofingFlags));
    log.notice(
        "#gdm,Position,latitude,%{private}.6f,longitude,%{private}.6f,altWgs84,%{private}.2f,undulation,"
        "%{private}.2f,vertUnc,%{public}.2f,semiMajorHorizUnc,%{public}.2f,semiMinorHorizUnc,%{public}.2f,"
        "semiMajorAzimuthHorizUnc,%{public}.2f,source,%{public}x,reliability,%{public}d,gnssContent,%{public}d,"
        "estTech,%{public}d,assistanceUsed,%{public}llx",
        fix->latitude, fix->longitude, fix->altitudeWgs84, fix->undulation, fix->verticalUncertainty,
        fix->semiMajorHorizontalUncertainty, fix->semiMinorHorizontalUncertainty, fix->semiMajorAzimuth, fix->source,
        fix->reliability, fix->gnssContent, fix->estimationTechnology,
        static_cast<unsigned long long>(fix->assistanceUsed));
    log.notice(
        "#gdm,Velocity,horizSpeed,%{public}.2f,horizSpeedUnc,%{public}.2f,vertVel,%{public}.2f,vertVelUnc,"
        "%{public}.2f,course,%{public}.2f,courseUnc,%{public}.2f",
        fix->horizontalSpeed, fix->horizontalSpeedUncertainty, fix->verticalVelocity,
        fix->verticalVelocityUncertainty, fix->course, fix->courseUncertainty);
  }

  if (orbitd::log::general().enabled(platform::log::Level::Debug))
    orbitd::log::general().debug("#gdm,pvtmCallback,hasFix,%d,nMeas,%d,nSvInfo,%d,nBand,%d,hasTimeInfo,%d,hasKlob,%d",
                               indication.has_fix() ? 1 : 0,
                               meas ? static_cast<int>(meas->measurements.size()) : -1,
                               static_cast<int>(epoch.svInfo.size()), static_cast<int>(epoch.corrections.size()),
                               epoch.timeConversion ? 1 : 0, epoch.klobuchar ? 1 : 0);

  // The availability checks keep an empty measurement part out of the message when an epoch
  // carries only a fix.
  if (gEnableMeasurementApi &&
      (!epoch.corrections.empty() || meas || !epoch.svInfo.empty() || epoch.timeConversion || epoch.klobuchar)) {
    gnss::MeasurementData& data = epoch.data;
    data.receiptCalendarSeconds = platform::clock::calendarSeconds();
    data.receiptAbsoluteSeconds = static_cast<double>(orbitd::util::getAbsoluteTimeNs()) / 1e9;
    data.receiptContinuousSeconds = receipt;
    if (meas) {
      // A measurement set that cannot be placed in time drops the whole
      // report, the fix included.
      if (!fReceiverClockConversion.isRxClockValid(meas->receiverClockNanoseconds)) return;
      // Measurements have their own receiver clock value, so they are placed in time separately
      // from the fix.
      const auto applicability = fReceiverClockConversion.feedPvtmCallback(meas->receiverClockNanoseconds, receipt);
      data.applicabilityContinuousSeconds = applicability.convMctSec;
      data.applicabilityUncertaintySeconds = applicability.convMctUncSec;
      // Moved rather than copied, which leaves *meas without dependable content. Code that reads
      // the measurements through meas has to stay above this line.
      data.report = std::move(*meas);
    }
    if (epoch.timeConversion) data.timeConversion = std::move(*epoch.timeConversion);
    data.bandCorrections = std::move(epoch.corrections);
    data.svInfo = std::move(epoch.svInfo);
    data.klobuchar = std::move(epoch.klobuchar);
    // Needs the report and satellite data already in place, and must precede the conversion so
    // that the flags reach the message.
    gnss::fillIsUsableFlag(data);
    gnss::Convert::toProtobuf(data, indication.mutable_meas());
  }
  // Sent even if neither part was filled. An epoch with measurements only, while the measurement
  // API is off, yields a PVTM indication that carries just its type.
  sendIndication(std::move(indication));
}

// Compares the fix time with the build week and the extended ephemeris start. It only adds flag
// bits, 1 for the first check and 2 for the second, so what the device has already flagged is
// kept. The fix itself is never rejected here.
void OrbitdGnssDeviceManager::crosscheckFixTime(gnss::Fix& fix) {
  const double uncNs = fix.gpsTimeUncertaintyNanoseconds;
  // An uncertainty of -1 means there is none to judge by. Above 2 s the time is too loose for the
  // limits below: 5e8 ns goes on to the checks, 3e9 ns does not.
  if (uncNs == -1 || uncNs > 2e9) {
    orbitd::log::general().debug("#imag,fix time too uncertain to crosscheck");
    return;
  }
  const double t = static_cast<double>(fix.gpsNanoseconds) * 1e-9;
  // The last nanosecond of week 0: 604800 s less 1 ns. Such a time is logged and left unflagged;
  // it would otherwise fail the build time check, as it lies before any later build week.
  if (fix.gpsNanoseconds <= 604799999999999ull) {
    orbitd::log::warning().notice("#imag,fix is in week 0 with low uncertainty,%f,%f", t, uncNs * 1e-9);
    return;
  }
  const auto& warning = orbitd::log::warning();
  if (t < gBuildWeekStartSec) {
    // The warning is for a detection the device did not make itself, so the bit has to be tested
    // before it is set.
    if (!(fix.spoofingFlags & 1u)) warning.notice("#imag,build time,device missed detection");
    fix.spoofingFlags |= 1u;
    warning.notice("#imag,build time,detection,fix,%{public}.1f,build,%{public}.1f", t, gBuildWeekStartSec);
  }
  // Zero stands for no ephemeris start time, and the check is left out.
  if (fExtendedEphemerisStartTime != 0) {
    const double e = static_cast<double>(fExtendedEphemerisStartTime);
    // Accepts from 2 s before the start to 14 days (1209600 s) after it. With a start of
    // 1400000000, a fix at 1399999990 differs by -10 and is flagged; one at 1400604800 is 7 days
    // in and passes.
    if (t - e < -2 || t - e > 1209600) {
      if (!(fix.spoofingFlags & 2u)) warning.notice("#imag,EE time,device missed detection");
      fix.spoofingFlags |= 2u;
      warning.notice("#imag,EE time,detection,fix,%{public}.1f,ee,%{public}.1f", t, e);
    }
  }
}

void OrbitdGnssDeviceManager::handleNmeaSentences(std::vector<std::string>&& sentences) {
  NmeaLogging::append(std::move(sentences));
  // Output within a session is expected; only output outside one needs the
  // device queue's check (at every epoch, the task would cost more than the
  // sentences).
  if (fRegSession || fEmergSession || fEmergPositionActive) return;
  fDeviceQueue->async([this] { monitorOutsideActivity(); });
}

// Looks for engine output while no session is open. Short trailing output after a stop or a
// spin-up is tolerated, longer output is logged as a fault and reported. The flags are tested
// again here because a session may have begun while the queued call was waiting.
void OrbitdGnssDeviceManager::monitorOutsideActivity() {
  if (fRegSession || fEmergSession || fEmergPositionActive) return;
  const double now = continuousSecondsNow();
  const double sinceStop = now - fLastStopTime;
  // Output within 0.2 s of a stop is not even logged.
  if (sinceStop < 0.2) return;
  const double sinceSpinUp = now - fEngine->spinUpTime();
  // The smaller value wins, so both events must lie far enough back, with 24 s allowed for the
  // spin-up. Spin-up 30 s ago and stop 10 s ago give min(6, 10) = 6 and the middle report class;
  // spin-up 20 s ago gives -4 and no fault.
  const double m = std::min(sinceSpinUp - 24, sinceStop);
  orbitd::log::general().notice(
      "#gdm,outside NMEA/PVTM,any,%{public}.3f,secondsSinceStop,%{public}.3f,secondsSinceSideSpinup,%{public}.3f", m,
      sinceStop, sinceSpinUp);
  if (m <= 1.5) return;
  orbitd::log::general().fault(
      "#gdm,outside NMEA/PVTM,severe,%{public}.3f,secondsSinceStop,%{public}.3f,secondsSinceSideSpinup,%{public}.3f",
      m, sinceStop, sinceSpinUp);
  // At this point m is above 1.5, so the last class covers 1.5 to 5 s. Exactly 5 falls in that
  // class and exactly 300 in the middle one.
  const char* context = m > 300 ? "MoreThan300Seconds" : m > 5 ? "Between5And300Seconds" : "LessThan5Seconds";
  orbitd::util::triggerDiagnosticReport({"Monitoring", "OutsideActivity", context});
}

void OrbitdGnssDeviceManager::sendPowerMeasurementIndication(std::unique_ptr<gnss::PwrMeasurement> measurement) {
  if (!measurement) return;
  Indication indication;
  indication.set_type(Indication::POWER_MEASUREMENT);
  auto* out = indication.mutable_power_measurement();
  out->set_local_time(measurement->localTime);
  out->set_meas_interval_sec(measurement->measIntervalSec);
  out->set_active_interval_sec(measurement->activeIntervalSec);
  out->set_avg_pwr_mw(measurement->avgPwrMw);
  // Only status 0 is passed on as normal; other values all become the default, so the original
  // number is lost to the recipient.
  out->set_status(measurement->status == 0 ? proto::gnss::PwrMeasurement::PowerLoggingStatus_kPowerNormal
                                           : proto::gnss::PwrMeasurement::PowerLoggingStatus_PROTOBUF_DEFAULT);
  sendIndication(std::move(indication));
}

// Joins the GPIO mark and the engine's data for one pulse, sends them as an indication and feeds
// the pair to the receiver clock conversion. Until both halves are there it returns and leaves the
// state alone, so it can be called after either one arrives.
void OrbitdGnssDeviceManager::updateReceiverClockConversion() {
  bool fromGpioSet = false;
  const GnssHal::TimeTransferPulseMark mark = fEngine->timeMarkFromGpio(&fromGpioSet);
  orbitd::log::general().debug("#tt,sendTimeTransferDataIndication,fromGpioSet,%d,fromGnssVendorSet,%d",
                               fromGpioSet ? 1 : 0, fFromGnssVendorSet ? 1 : 0);
  if (!fromGpioSet || !fFromGnssVendorSet) return;

  Indication indication;
  indication.set_type(Indication::TIME_TRANSFER_DATA);
  // The mark is in ticks of the absolute clock, while the sums below need nanoseconds.
  const uint64_t beforeNs = orbitd::util::convertAbsTimeInTicksToNs(mark.beforeAbsTicks);
  const uint64_t afterNs = orbitd::util::convertAbsTimeInTicksToNs(mark.afterAbsTicks);
  // Halved before adding so two large readings cannot overflow.
  const uint64_t centerNs = beforeNs / 2 + afterNs / 2 + ((beforeNs % 2 + afterNs % 2) / 2);
  auto* out = indication.mutable_time_transfer_data_extend();
  ProtobufUtil::toProtobuf(fTimeTransferFromGnssVendor, mark.beforeAbsTicks, mark.afterAbsTicks, centerNs, out);

  uint64_t contMinusAbs = 0;
  if (!orbitd::util::getCurrentContinuousMinusAbsoluteNanoseconds(contMinusAbs)) {
    orbitd::log::warning().notice("#rxClockConv,could not get cont_abs delta");
  } else {
    // Adding this difference moves the mark from the absolute to the continuous clock, the one
    // that receipt times use. Without it the conversion is not fed, but the indication still goes
    // out.
    out->set_current_cont_minus_abs_ns(contMinusAbs);
    const double before = static_cast<double>(contMinusAbs + beforeNs) * 1e-9;
    const double after = static_cast<double>(contMinusAbs + afterNs) * 1e-9;
    const double width = after - before;
    // The pulse lies somewhere between the two readings, so their midpoint is the time and their
    // distance the uncertainty. Readings at 100.000 s and 100.010 s feed 100.005 with 0.010. A
    // zero, negative or over 1 s width is not used.
    if (width > 0 && width <= 1) {
      fReceiverClockConversion.feedTimemark(fTimeTransferFromGnssVendor.receiverClockNanoseconds,
                                            (after + before) / 2, width);
    } else {
      orbitd::log::warning().notice("#rxClockConv,out of range pulse unc,%{public}.9f,%lu,%lu", width,
                                    static_cast<unsigned long>(mark.beforeAbsTicks),
                                    static_cast<unsigned long>(mark.afterAbsTicks));
    }
  }

  // Each pair is used once. Clearing both halves makes the next update wait for a complete new
  // pulse; the indication was filled earlier and keeps its values.
  fEngine->clearTimeMarkFromGpio();
  fTimeTransferFromGnssVendor = invalidTimeTransferData();
  fFromGnssVendorSet = false;
  sendIndication(std::move(indication));
}

// Prefers assistance time, carried forward by the continuous time passed since it was stored: GPS
// 5000 s stored at continuous 100 s reads 5030 s at 130 s. Otherwise the calendar clock plus a
// fixed offset is used, and fromAssistance tells the caller which one it got.
double OrbitdGnssDeviceManager::currentGpsTime(bool& fromAssistance) const {
  if (fAssistanceTimeValid) {
    fromAssistance = true;
    return static_cast<double>(orbitd::util::getContinuousTimeNs() - fAssistanceTimeContNs + fAssistanceTimeGpsNs) *
           1e-9;
  }
  fromAssistance = false;
  return platform::clock::calendarSeconds() - 5 + 662342413;
}

void OrbitdGnssDeviceManager::onRequestHandled(const Request& request) { fPerformanceSummary->onRequest(request); }
