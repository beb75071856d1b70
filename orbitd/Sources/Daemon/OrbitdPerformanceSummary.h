#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "OrbitdProtocol.pb.h"
#include "orbitd/Sources/HAL/GnssFix.h"
#include "orbitd/Sources/HAL/GnssMeasurementReport.h"
#include "orbitd/Sources/HAL/GnssResult.h"
#include "platform/dispatch/Timer.h"

// How well each regular session goes, written as comma-separated "Perf"
// lines to the general log: assistance timing and counts, injected position
// and terrain checks against the receiver's fix, the fixes' quality mix,
// signal strengths, measurement counts and the receiver's duty cycle and
// power. A START opens a session and a report timer (every
// PerformanceReportIntervalSeconds); the STOP writes a last report and ends
// the timer.
//
// Threads: every hook may be called from any thread (requests and fixes on
// the device queue, responses and indications on every sending thread);
// the report timer runs on the global queue of default priority. One mutex
// serialises them all.
class OrbitdPerformanceSummary {
 public:
  // `intervalSeconds` gives the report interval at each START (empty: the
  // preference PerformanceReportIntervalSeconds).
  explicit OrbitdPerformanceSummary(std::function<int32_t()> intervalSeconds = {});
  ~OrbitdPerformanceSummary();
  OrbitdPerformanceSummary(const OrbitdPerformanceSummary&) = delete;
  OrbitdPerformanceSummary& operator=(const OrbitdPerformanceSummary&) = delete;

  // After each request that reached the engine path. START always acts;
  // the other hooks act only between the first START and the STOP.
  void onRequest(const proto::orbitd::Request& request);
  // After a response has gone.
  void onResponse(proto::orbitd::Request_Type type, gnss::Result result);
  // Before an indication goes; sums POWER_MEASUREMENT, also outside a
  // session.
  void onIndication(const proto::orbitd::Indication& indication);
  // Each position report; either pointer may be null.
  void onPvtm(const gnss::Fix* fix, const gnss::MeasurementReport* meas);
  // The decoded-file handlers: age in days and integrity of the latest
  // decoded extended-ephemeris or integrity file.
  void setExtendedEphemerisStatus(double ageDays, bool valid);
  void setIntegrityFileStatus(double ageDays, bool valid);

  // Whether the report timer exists (tests).
  bool hasReportTimer() const;

 private:
  struct Counter {
    int32_t success = 0;
    int32_t failure = 0;
  };
  // Cleared only by startSession.
  struct Session {
    uint64_t startNs = 0;
    uint64_t firstTimeNs = 0;
    uint64_t firstPositionNs = 0;
    uint64_t firstEphemerisNs = 0;
    bool nominalStartLogged = false;
    Counter file, rti, blocklist, time, position;
    double eeAgeDays = -1;
    double rtiAgeDays = -1;
    bool eeValid = false;
    bool rtiValid = false;
    uint32_t eeHash = 0;
    uint32_t rtiHash = 0;
  };
  struct SignalStatistic {
    int32_t fixes = 0;
    double sum = 0;
  };
  // Also cleared after each report.
  struct Period {
    Counter accel, gyro, dem, mapVector, speedConstraint, alongTrack, motion, mount, signalEnvironment;
    gnss::Fix lastFix = emptyFix();
    uint64_t lastFixTimeNs = 0;
    double terrainDelta = 0, terrainDeltaNorm = 0;
    double deltaNorth = 0, deltaEast = 0, deltaVertical = 0, deltaHorizontalNorm = 0, deltaVerticalNorm = 0;
    uint32_t positionAssistType = 0;
    std::array<int32_t, 4> assistTypeCounts{};
    uint64_t assistanceUsed = 0;
    int32_t fixesWithoutAssistanceBit0 = 0;
    std::array<int32_t, 5> gnssContentCounts{};
    std::array<int32_t, 5> reliabilityCounts{};
    std::array<int32_t, 4> estimationTechniqueCounts{};
    // GPS, QZSS, Galileo, GLONASS, BeiDou, all.
    std::array<SignalStatistic, 6> signals{};
    // GPS, QZSS, Galileo, GLONASS, BeiDou.
    std::array<int32_t, 5> usable{};
    std::array<int32_t, 5> phaseTracked{};
    double measuredTime = 0, activeTime = 0, energy = 0;
  };
  // A fix that fails the sanity check (its uncertainties are 0).
  static gnss::Fix emptyFix() { return gnss::Fix{}; }

  // With fMutex held.
  void startSession();
  void stopSession();
  void printSummary();
  void checkAssistancePosition(const proto::orbitd::InjectAssistancePosition& assist);
  void checkTerrainAltitude(const proto::orbitd::SetAssistanceDem& dem);
  void logNominalStart();
  Counter* counterFor(proto::orbitd::Request_Type type);

  const std::function<int32_t()> fIntervalSeconds;
  mutable std::mutex fMutex;
  Session fSession;
  bool fInSession = false;
  double fPeriodStartSec = 0;
  Period fPeriod;
  std::unique_ptr<platform::dispatch::Timer> fReportTimer;
};
