/*
 * Gathers positioning statistics for a session and prints them as a PerfReport line at each
 * interval. Requests, responses, indications and fixes enter through public methods that take
 * fMutex; the private helpers expect it to be held and don't lock. fSession lasts from one START
 * to the next, while fPeriod is replaced after each printed summary. START resets both and creates
 * the timer; STOP cancels it and asks for a last summary. fReportTimer also serves as the switch
 * for counting: requests other than START, responses and fixes are ignored while it is null.
 */
#include "orbitd/Sources/Daemon/OrbitdPerformanceSummary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "orbitd/Sources/Daemon/OrbitdFixSanity.h"
#include "orbitd/Sources/Daemon/OrbitdHash.h"
#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "orbitd/Sources/Daemon/OrbitdTime.h"

using proto::orbitd::Indication;
using proto::orbitd::Request;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Fix and assistance times closer than this are compared.
constexpr int64_t kTimeMatchNs = 1'999'999'999;

uint64_t nowNs() { return orbitd::util::getContinuousTimeNs(); }
double nowSec() { return static_cast<double>(nowNs()) * 1e-9; }

// The five largest values offered, largest first (-1 where fewer came), as
// a sort of all of them would give, without allocating at every epoch.
struct StrongestFive {
  std::array<double, 5> values{-1.0, -1.0, -1.0, -1.0, -1.0};
  // Number of filled slots, which is also the divisor for a group's mean in onPvtm.
  size_t kept = 0;
  void add(double value) {
    size_t i = kept;
    if (kept == values.size()) {
      // When full, a value must beat the smallest one to get in and then takes its slot. The
      // negated comparison also drops a NaN.
      if (!(value > values.back())) return;
      i = values.size() - 1;
    } else {
      ++kept;
    }
    // Moves smaller values down until the new one fits: adding 40 to 45, 38, 30 shifts 30 and 38
    // by one and stores 40 at index 1.
    for (; i > 0 && value > values[i - 1]; --i) values[i] = values[i - 1];
    values[i] = value;
  }
};

// Index of a measurement's system in the per-constellation arrays (GPS,
// QZSS, Galileo, GLONASS, BeiDou); -1 for the others.
int constellationIndex(int32_t system) {
  // The result indexes usable, phaseTracked and the first five entries of cn0 and signals, so this
  // order also fixes the order of those fields in the log lines.
  switch (system) {
    case 1: return 0;   // GPS
    case 16: return 1;  // QZSS
    case 8: return 2;   // Galileo
    case 2: return 3;   // GLONASS
    case 4: return 4;   // BeiDou
    default: return -1;
  }
}

bool isPhaseTrackingValid(const gnss::Measurement& m) {
  // Both phase times must be set and in order, the phase finite, and its uncertainty strictly
  // between 0 and 5000 ns. A NaN uncertainty fails the comparisons.
  return m.phaseStartTimeNanoseconds != gnss::kInvalidNanoseconds &&
         m.phaseEndTimeNanoseconds != gnss::kInvalidNanoseconds &&
         m.phaseEndTimeNanoseconds >= m.phaseStartTimeNanoseconds && std::isfinite(m.accumulatedPhaseNanoseconds) &&
         m.accumulatedPhaseUncertaintyNanoseconds > 0 && m.accumulatedPhaseUncertaintyNanoseconds < 5000;
}

bool withinMatch(uint64_t a, uint64_t b) {
  // The subtraction wraps and the cast restores the sign, so either time may be the later one. 5 s
  // against 7 s gives -2,000,000,000, one nanosecond outside the limit.
  const int64_t difference = static_cast<int64_t>(a - b);
  return difference >= -kTimeMatchNs && difference <= kTimeMatchNs;
}

double msSince(uint64_t start, uint64_t time) {
  // -1 stands for an event that has not happened (time 0) or that precedes the start. An event
  // 1,500,000 ns after it gives 1.5.
  if (time == 0 || time < start) return -1;
  return static_cast<double>(time - start) * 1e-6;
}

}  // namespace

// The interval is kept as a function, not a number, so each START reads it afresh; without a
// function from the caller it comes from the preferences.
OrbitdPerformanceSummary::OrbitdPerformanceSummary(std::function<int32_t()> intervalSeconds)
    : fIntervalSeconds(intervalSeconds ? std::move(intervalSeconds) : [] {
        return OrbitdPreferences::instance()->performanceReportIntervalSeconds();
      }) {}

OrbitdPerformanceSummary::~OrbitdPerformanceSummary() {
  std::lock_guard lock(fMutex);
  if (fReportTimer) fReportTimer->cancel();
}

bool OrbitdPerformanceSummary::hasReportTimer() const {
  std::lock_guard lock(fMutex);
  return fReportTimer != nullptr;
}

void OrbitdPerformanceSummary::onRequest(const Request& request) {
  std::lock_guard lock(fMutex);
  // START must be handled before the timer check below, because it is what creates the timer.
  if (request.type() == Request::START) {
    startSession();
    return;
  }
  if (!fReportTimer) return;
  switch (request.type()) {
    case Request::STOP:
      stopSession();
      break;
    case Request::INJECT_ASSISTANCE_POSITION:
      // Only the comparison with the last fix happens here; whether the injection succeeded is
      // counted later, in onResponse.
      checkAssistancePosition(request.inject_assistance_position());
      break;
    case Request::INJECT_ASSISTANCE_FILE: {
      const std::string& bytes = request.inject_assistance_file().predictions_file();
      // Taken from the request, so the hash is recorded whether or not the injection then
      // succeeds. It stays in the session and is repeated in each summary.
      fSession.eeHash = orbitd::util::truncatedSha256(bytes.data(), bytes.size());
      orbitd::log::general().notice("#ee,sha,0x%{public}X,sz,%{public}zu", fSession.eeHash, bytes.size());
      break;
    }
    case Request::INJECT_RTI_FILE: {
      const std::string& bytes = request.inject_rti_file().rti_file();
      fSession.rtiHash = orbitd::util::truncatedSha256(bytes.data(), bytes.size());
      orbitd::log::general().notice("#rti,sha,0x%{public}X,sz,%{public}zu", fSession.rtiHash, bytes.size());
      break;
    }
    case Request::SET_ASSISTANCE_DEM:
      checkTerrainAltitude(request.set_assistance_dem());
      break;
    default:
      break;
  }
}

// The resets come before the interval check, so a START clears the old figures even when the
// interval disables reports. A second START during a session also resets them, but keeps the
// running timer with the interval it was created with.
void OrbitdPerformanceSummary::startSession() {
  fPeriodStartSec = nowSec();
  fSession = Session{};
  fPeriod = Period{};
  fInSession = true;
  // A nonzero startNs also tells onResponse and logNominalStart that a session has begun.
  fSession.startNs = nowNs();
  const int32_t interval = fIntervalSeconds();
  if (interval <= 0) {
    orbitd::log::general().info("OrbitdPerformanceSummary,disabled due to invalid timer interval,%{public}.2f",
                                static_cast<double>(interval));
    return;
  }
  if (fReportTimer) return;
  orbitd::log::general().debug("OrbitdPerformanceSummary,timer interval,%.2f", static_cast<double>(interval));
  // Widened before multiplying: 5 s is already 5,000,000,000 ns, more than 32 bits hold.
  const uint64_t intervalNs = static_cast<uint64_t>(interval) * 1'000'000'000ull;
  fReportTimer = std::make_unique<platform::dispatch::Timer>(platform::dispatch::Queue::global(), [this] {
    // The handler locks here because printSummary relies on its caller for the mutex.
    std::lock_guard lock(fMutex);
    printSummary();
  });
  fReportTimer->setTimer(platform::dispatch::fromNow(intervalNs), intervalNs, 500'000'000ull);
  fReportTimer->resume();
}

// Needs a non-null fReportTimer, which onRequest has checked under the same lock.
void OrbitdPerformanceSummary::stopSession() {
  // Cancelling never blocks; a handler already waiting for the mutex finds
  // the session closed and writes nothing.
  fReportTimer->cancel();
  fReportTimer.reset();
  // Must come before fInSession is cleared, since printSummary writes no report outside a session.
  printSummary();
  fInSession = false;
}

void OrbitdPerformanceSummary::printSummary() {
  const auto& log = orbitd::log::general();
  if (!fInSession) {
    log.debug("PerfWarning,not in session");
    return;
  }
  const double t = nowSec();
  const double interval = t - fPeriodStartSec;
  // A summary less than 0.9 s into a period is skipped, so a STOP 0.5 s after a report adds no
  // line. The return comes before the reset at the end, so what was gathered stays in place.
  if (fPeriodStartSec < 0.1 || interval < 0.9) {
    log.debug("PerfWarning,spurious printSummary,%.3f,%.3f", fPeriodStartSec, interval);
    return;
  }
  const Period& p = fPeriod;
  const Session& s = fSession;
  double activeFraction = 0, meanPower = 0;
  // With 0.1 s or less of measured time both ratios stay 0, which also avoids a division by zero.
  if (p.measuredTime > 0.1) {
    activeFraction = p.activeTime / p.measuredTime;
    meanPower = p.energy / p.measuredTime;
  }
  // Averages the per-report means that onPvtm added to the group; a group that received none gives
  // 0.0.
  auto mean = [&](int index) {
    return p.signals[index].fixes == 0 ? 0.0 : p.signals[index].sum / p.signals[index].fixes;
  };
  // Arguments match the format by position alone, so a new field must go in at the same place in
  // both. The F group starts with mean(5), the figure over all systems, followed by the five
  // constellations.
  log.notice(
      "PerfReport,i,%{public}.1f,w,%{public}.2f,%{public}.1f,e,%{public}d,%{public}d,%{public}.2f,%{public}d,0x%{"
      "public}X,r,%{public}d,%{public}d,%{public}.2f,%{public}d,0x%{public}X,x,%{public}d,%{public}d,t,%{public}d,%{"
      "public}d,p,%{public}d,%{public}d,a,%{public}d,%{public}d,g,%{public}d,%{public}d,d,%{public}d,%{public}d,%{"
      "public}.1f,%{public}.3f,v,%{public}d,%{public}d,c,%{public}d,%{public}d,L,%{public}d,%{public}d,m,%{public}d,%"
      "{public}d,s,%{public}d,%{public}d,E,%{public}d,%{public}d,T,%{public}.1f,%{public}.1f,%{public}.1f,u,0x%{"
      "public}llX,%{public}d,F,%{public}.1f,%{public}.1f,%{public}.1f,%{public}.1f,%{public}.1f,%{public}.1f,y,%{"
      "public}d,%{public}d,%{public}d,%{public}d,%{public}d,C,%{public}d,%{public}d,%{public}d,%{public}d,%{public}d,"
      "D,%{public}d,%{public}d,%{public}d,%{public}d,n,%{public}d,%{public}d,%{public}d,%{public}d,%{public}d,N,%{"
      "public}d,%{public}d,%{public}d,%{public}d,%{public}d,R,%{public}d,%{public}d,%{public}d,%{public}d,P,%{public}"
      ".1f,%{public}.1f,%{public}.1f,%{public}.3f,%{public}.3f,%{public}d",
      interval, activeFraction, meanPower, s.file.success, s.file.failure, s.eeAgeDays, s.eeValid ? 1 : 0, s.eeHash,
      s.rti.success, s.rti.failure, s.rtiAgeDays, s.rtiValid ? 1 : 0, s.rtiHash, s.blocklist.success,
      s.blocklist.failure, s.time.success, s.time.failure, s.position.success, s.position.failure, p.accel.success,
      p.accel.failure, p.gyro.success, p.gyro.failure, p.dem.success, p.dem.failure, p.terrainDelta,
      p.terrainDeltaNorm, p.mapVector.success, p.mapVector.failure, p.speedConstraint.success,
      p.speedConstraint.failure, p.alongTrack.success, p.alongTrack.failure, p.motion.success, p.motion.failure,
      p.mount.success, p.mount.failure, p.signalEnvironment.success, p.signalEnvironment.failure,
      msSince(s.startNs, s.firstTimeNs), msSince(s.startNs, s.firstPositionNs), msSince(s.startNs, s.firstEphemerisNs),
      static_cast<unsigned long long>(p.assistanceUsed), p.fixesWithoutAssistanceBit0, mean(5), mean(0), mean(1),
      mean(2), mean(3), mean(4), p.reliabilityCounts[0], p.reliabilityCounts[1], p.reliabilityCounts[2],
      p.reliabilityCounts[3], p.reliabilityCounts[4], p.gnssContentCounts[0], p.gnssContentCounts[1],
      p.gnssContentCounts[2], p.gnssContentCounts[3], p.gnssContentCounts[4], p.estimationTechniqueCounts[0],
      p.estimationTechniqueCounts[1], p.estimationTechniqueCounts[2], p.estimationTechniqueCounts[3], p.usable[0],
      p.usable[1], p.usable[2], p.usable[3], p.usable[4], p.phaseTracked[0], p.phaseTracked[1], p.phaseTracked[2],
      p.phaseTracked[3], p.phaseTracked[4], p.assistTypeCounts[0], p.assistTypeCounts[1], p.assistTypeCounts[2],
      p.assistTypeCounts[3], p.deltaNorth, p.deltaEast, p.deltaVertical, p.deltaHorizontalNorm, p.deltaVerticalNorm,
      static_cast<int>(p.positionAssistType));
  // The new period starts at the time the printed one ended, so no time falls between them. The
  // last fix is part of Period and goes with it, so later position and terrain comparisons wait
  // for a new fix.
  fPeriodStartSec = t;
  fPeriod = Period{};
}

// The type decides how long a count lives: the INJECT types listed here count over the session,
// the SET types over the current period. Null means the type has no counter. The pointer leads
// into guarded state, so it may be used only while fMutex is held.
OrbitdPerformanceSummary::Counter* OrbitdPerformanceSummary::counterFor(Request::Type type) {
  switch (type) {
    case Request::INJECT_ASSISTANCE_FILE: return &fSession.file;
    case Request::INJECT_RTI_FILE: return &fSession.rti;
    case Request::INJECT_SVID_BLOCKLIST: return &fSession.blocklist;
    case Request::INJECT_ASSISTANCE_TIME: return &fSession.time;
    case Request::INJECT_ASSISTANCE_POSITION: return &fSession.position;
    case Request::SET_ASSISTANCE_ACCEL: return &fPeriod.accel;
    case Request::SET_ASSISTANCE_GYRO: return &fPeriod.gyro;
    case Request::SET_ASSISTANCE_DEM: return &fPeriod.dem;
    case Request::SET_ASSISTANCE_MAP_VECTOR: return &fPeriod.mapVector;
    case Request::SET_ASSISTANCE_SPEED_CONSTRAINT: return &fPeriod.speedConstraint;
    case Request::SET_ASSISTANCE_ALONG_TRACK_VELOCITY: return &fPeriod.alongTrack;
    case Request::SET_ASSISTANCE_MOTION_ACTIVITY_CONTEXT: return &fPeriod.motion;
    case Request::SET_ASSISTANCE_MOUNT_STATE: return &fPeriod.mount;
    case Request::SET_ASSISTANCE_SIGNAL_ENVIRONMENT: return &fPeriod.signalEnvironment;
    default: return nullptr;
  }
}

void OrbitdPerformanceSummary::onResponse(Request::Type type, gnss::Result result) {
  std::lock_guard lock(fMutex);
  if (!fReportTimer) return;
  const bool success = result == gnss::kSuccess;
  if (Counter* counter = counterFor(type)) (success ? counter->success : counter->failure) += 1;
  // From here on only successes matter, as the times below measure how long a session waits for
  // its first usable assistance.
  if (!success || fSession.startNs == 0) return;
  uint64_t* first = nullptr;
  if (type == Request::INJECT_ASSISTANCE_TIME) first = &fSession.firstTimeNs;
  if (type == Request::INJECT_ASSISTANCE_POSITION) first = &fSession.firstPositionNs;
  if (type == Request::INJECT_ASSISTANCE_FILE) first = &fSession.firstEphemerisNs;
  // 0 means no success yet, so later ones leave the first time unchanged. Any of the three may
  // complete the set, so logNominalStart is tried after each.
  if (first && *first == 0) {
    *first = nowNs();
    logNominalStart();
  }
}

// Writes its line once per session, as soon as time, position and ephemeris have each succeeded,
// in whatever order they came.
void OrbitdPerformanceSummary::logNominalStart() {
  const Session& s = fSession;
  if (s.nominalStartLogged || s.startNs == 0 || s.firstTimeNs == 0 || s.firstPositionNs == 0 ||
      s.firstEphemerisNs == 0)
    return;
  // The total is set by the slowest of the three: successes 40, 120 and 900 ms after the start
  // give total_ms 900.0.
  const uint64_t latest = std::max({s.firstTimeNs, s.firstPositionNs, s.firstEphemerisNs});
  orbitd::log::general().info(
      "PerfNominalStart,Assistance timing,total_ms,%{public}.1f,time_ms,%{public}.1f,pos_ms,%{public}.1f,ephem_ms,%{"
      "public}.1f",
      msSince(s.startNs, latest), msSince(s.startNs, s.firstTimeNs), msSince(s.startNs, s.firstPositionNs),
      msSince(s.startNs, s.firstEphemerisNs));
  fSession.nominalStartLogged = true;
}

void OrbitdPerformanceSummary::onIndication(const Indication& indication) {
  // Checked before locking, so other indications don't compete for fMutex.
  if (indication.type() != Indication::POWER_MEASUREMENT) return;
  std::lock_guard lock(fMutex);
  const auto& power = indication.power_measurement();
  fPeriod.measuredTime += power.meas_interval_sec();
  fPeriod.activeTime += power.active_interval_sec();
  // Weighting power by its interval lets printSummary average measurements of unequal length: 20
  // mW for 1 s and 50 mW for 2 s add up to 120 over 3 s, a mean of 40.
  fPeriod.energy += power.avg_pwr_mw() * power.meas_interval_sec();
}

// Either pointer may be null: the fix feeds the fix counters and the reference for later
// comparisons, the measurements feed the signal statistics and the PerfSinglePvtm line.
void OrbitdPerformanceSummary::onPvtm(const gnss::Fix* fix, const gnss::MeasurementReport* meas) {
  std::lock_guard lock(fMutex);
  if (!fReportTimer) return;
  Period& p = fPeriod;
  if (fix) {
    // The local clock at arrival, not a time from the fix itself; withinMatch compares assistance
    // times with this value.
    p.lastFixTimeNs = nowNs();
    p.lastFix = *fix;
    // A bit set by a single fix stays set until the next summary, so the mask shows what was used
    // at least once. The counter below adds how many fixes lacked bit 0.
    p.assistanceUsed |= fix->assistanceUsed;
    if ((fix->assistanceUsed & 1u) == 0) ++p.fixesWithoutAssistanceBit0;
    // The value is used as an array index, so one outside 0 to 4 is logged instead of counted.
    if (fix->gnssContent >= 0 && fix->gnssContent <= 4) {
      ++p.gnssContentCounts[fix->gnssContent];
    } else {
      orbitd::log::warning().notice("PerfWarning,bad_index,gnssContentIndex,%{public}d", fix->gnssContent);
    }
    if (fix->estimationTechnology >= 0 && fix->estimationTechnology <= 3)
      ++p.estimationTechniqueCounts[fix->estimationTechnology];
    // Four values have a slot of their own; every other one, 0 included, is counted in slot 0.
    switch (fix->reliability) {
      case 10: ++p.reliabilityCounts[1]; break;
      case 25: ++p.reliabilityCounts[2]; break;
      case 50: ++p.reliabilityCounts[3]; break;
      case 75: ++p.reliabilityCounts[4]; break;
      default: ++p.reliabilityCounts[0]; break;
    }
  }
  if (!meas) return;
  int codeLock = 0, phaseLock = 0;
  // GPS, QZSS, Galileo, GLONASS, BeiDou, all.
  std::array<StrongestFive, 6> cn0;
  for (const gnss::Measurement& m : meas->measurements) {
    const int index = constellationIndex(m.satelliteSystem);
    // Skipped measurements are left out of the counts and the cn0 lists alike, so nCodeLock equals
    // what this report adds to usable over the five systems.
    if (index < 0 || !m.isUsable) continue;
    ++p.usable[index];
    ++codeLock;
    if (isPhaseTrackingValid(m)) {
      ++p.phaseTracked[index];
      ++phaseLock;
    }
    cn0[index].add(m.cn0DbHz);
    // Each value is offered twice, to its own system and to group 5, so the overall list holds the
    // strongest of all five systems together.
    cn0[5].add(m.cn0DbHz);
  }
  for (int group = 0; group < 6; ++group) {
    const StrongestFive& strongest = cn0[group];
    // An empty group adds nothing, so reports without that system don't pull its mean down.
    if (strongest.kept == 0) continue;
    double sum = 0;
    for (size_t i = 0; i < strongest.kept; ++i) sum += strongest.values[i];
    // Each report counts once however many satellites it has, and only its five strongest enter
    // the mean: 45, 40 and 35 add 40 to the sum and 1 to fixes.
    p.signals[group].fixes += 1;
    p.signals[group].sum += sum / static_cast<double>(strongest.kept);
  }
  // Slots that were not filled still hold -1 and are printed as -1.0.
  const auto& a = cn0[5].values;
  const auto& gps = cn0[0].values;
  const auto& qzs = cn0[1].values;
  const auto& gal = cn0[2].values;
  const auto& glo = cn0[3].values;
  const auto& bds = cn0[4].values;
  orbitd::log::general().info(
      "PerfSinglePvtm,nCodeLock,%{public}d,nPhaseLock,%{public}d,any_cn0,%{public}.1f,%{public}.1f,%{public}.1f,%{"
      "public}.1f,%{public}.1f,gps_cn0,%{public}.1f,%{public}.1f,%{public}.1f,%{public}.1f,%{public}.1f,qzs_cn0,%{"
      "public}.1f,%{public}.1f,%{public}.1f,%{public}.1f,%{public}.1f,gal_cn0,%{public}.1f,%{public}.1f,%{public}.1f,"
      "%{public}.1f,%{public}.1f,glo_cn0,%{public}.1f,%{public}.1f,%{public}.1f,%{public}.1f,%{public}.1f,bds_cn0,%{"
      "public}.1f,%{public}.1f,%{public}.1f,%{public}.1f,%{public}.1f",
      codeLock, phaseLock, a[0], a[1], a[2], a[3], a[4], gps[0], gps[1], gps[2], gps[3], gps[4], qzs[0], qzs[1],
      qzs[2], qzs[3], qzs[4], gal[0], gal[1], gal[2], gal[3], gal[4], glo[0], glo[1], glo[2], glo[3], glo[4], bds[0],
      bds[1], bds[2], bds[3], bds[4]);
}

// Measures how far an injected position lies from the last fix of the current period, then counts
// its assist type.
void OrbitdPerformanceSummary::checkAssistancePosition(const proto::orbitd::InjectAssistancePosition& assist) {
  Period& p = fPeriod;
  const gnss::Fix& fix = p.lastFix;
  // Both axes combined as a root of squares: 30 m and 40 m give 50 m, well under the limit of 2000
  // below.
  const double fixHorizontal = std::sqrt(fix.semiMajorHorizontalUncertainty * fix.semiMajorHorizontalUncertainty +
                                         fix.semiMinorHorizontalUncertainty * fix.semiMinorHorizontalUncertainty);
  if (p.lastFixTimeNs != 0 && isFixSane(fix) && fix.gpsTimeUncertaintyNanoseconds < 1e9f && fixHorizontal < 2000) {
    if (withinMatch(assist.continuous_time_ns(), p.lastFixTimeNs)) {
      const auto& position = assist.position();
      // Degrees become metres, with longitude scaled by the cosine of the latitude. A step of
      // 0.001 degrees is 111 m north, and about 55.7 m east at 60 degrees latitude.
      p.deltaNorth = (position.latitude() - fix.latitude) * 111000.0;
      p.deltaEast = std::cos(fix.latitude * kPi / 180.0) * 111321.0 * (position.longitude() - fix.longitude);
      const double assistMajor = position.semi_major_horizontal_uncertainty();
      const double assistMinor = position.semi_minor_horizontal_uncertainty();
      // The distance is divided by the combined uncertainty of both positions, so 1.0 means they
      // differ by as much as their uncertainties suggest: 30 m north and 40 m east with a combined
      // 50 m give 1.0.
      p.deltaHorizontalNorm = std::sqrt((p.deltaNorth * p.deltaNorth + p.deltaEast * p.deltaEast) /
                                        (assistMajor * assistMajor + assistMinor * assistMinor +
                                         fix.semiMajorHorizontalUncertainty * fix.semiMajorHorizontalUncertainty +
                                         fix.semiMinorHorizontalUncertainty * fix.semiMinorHorizontalUncertainty));
      // Altitude has its own limit because a fix can pass the horizontal check with a poor
      // vertical value; the normalised difference is then reported as 0.
      if (fix.verticalUncertainty < 1000) {
        p.deltaVertical = position.alt_wgs84() - fix.altitudeWgs84;
        p.deltaVerticalNorm =
            std::sqrt(p.deltaVertical * p.deltaVertical /
                      (fix.verticalUncertainty * fix.verticalUncertainty +
                       position.vertical_uncertainty() * position.vertical_uncertainty()));
      } else {
        p.deltaVerticalNorm = 0;
      }
      // The deltas are not summed: each matching position overwrites them, so a summary shows the
      // latest comparison of its period.
      p.positionAssistType = static_cast<uint32_t>(assist.position_assist_type());
      orbitd::log::general().debug(
          "PerfCpi,deltaNorth,%.1f,deltaEast,%.1f,deltaVert,%.1f,deltaHorizNorm,%.2f,deltaVertNorm,%.2f,type,%d",
          p.deltaNorth, p.deltaEast, p.deltaVertical, p.deltaHorizontalNorm, p.deltaVerticalNorm,
          static_cast<int>(p.positionAssistType));
    } else {
      orbitd::log::warning().notice("PerfWarning,fix and CPI timestamp mismatch,%{public}llu,%{public}llu",
                                    static_cast<unsigned long long>(p.lastFixTimeNs),
                                    static_cast<unsigned long long>(assist.continuous_time_ns()));
    }
  }
  // Outside the fix checks on purpose of the count: the type is tallied even when there was no fix
  // to compare with.
  const int type = static_cast<int>(assist.position_assist_type());
  if (type >= 0 && type <= 3) {
    ++p.assistTypeCounts[type];
  } else {
    orbitd::log::warning().notice("PerfWarning,bad_index,cpiType,%{public}d", type);
  }
}

void OrbitdPerformanceSummary::checkTerrainAltitude(const proto::orbitd::SetAssistanceDem& dem) {
  Period& p = fPeriod;
  const gnss::Fix& fix = p.lastFix;
  // Every has_ check matters, because an unset protobuf field reads as its default and an absent
  // altitude would pass for a real 0. Writing !(x < limit) rejects a NaN as well as a large value.
  if (p.lastFixTimeNs == 0 || !isFixSane(fix) || !(fix.gpsTimeUncertaintyNanoseconds < 1e9f) ||
      !(fix.verticalUncertainty < 1000) || !dem.has_continuous_time_ns() || !dem.has_ellipsoidal_altitude_wgs84() ||
      !dem.has_altitude_uncertainty() || !(dem.altitude_uncertainty() < 1000))
    return;
  if (withinMatch(dem.continuous_time_ns(), p.lastFixTimeNs)) {
    p.terrainDelta = dem.ellipsoidal_altitude_wgs84() - fix.altitudeWgs84;
    // Normalised like the vertical part of the position check: a difference of 6 m with
    // uncertainties of 3 m and 4 m gives 6 / 5 = 1.2.
    p.terrainDeltaNorm = std::sqrt(p.terrainDelta * p.terrainDelta /
                                   (dem.altitude_uncertainty() * dem.altitude_uncertainty() +
                                    fix.verticalUncertainty * fix.verticalUncertainty));
    orbitd::log::general().debug("PerfDem,delta,%.1f,deltaNorm,%.2f", p.terrainDelta, p.terrainDeltaNorm);
  } else {
    orbitd::log::warning().notice("PerfWarning,fix and DEM timestamp mismatch,%{public}llu,%{public}llu",
                                  static_cast<unsigned long long>(p.lastFixTimeNs),
                                  static_cast<unsigned long long>(dem.continuous_time_ns()));
  }
}

// The status lives in fSession, which START replaces, so it has to be set after a START to appear
// in that session's summaries. No timer is needed to store it.
void OrbitdPerformanceSummary::setExtendedEphemerisStatus(double ageDays, bool valid) {
  std::lock_guard lock(fMutex);
  fSession.eeAgeDays = ageDays;
  fSession.eeValid = valid;
}

// Kept for the same span as the extended ephemeris status, until the next START, and printed in
// the r group of the summary.
void OrbitdPerformanceSummary::setIntegrityFileStatus(double ageDays, bool valid) {
  std::lock_guard lock(fMutex);
  fSession.rtiAgeDays = ageDays;
  fSession.rtiValid = valid;
}
