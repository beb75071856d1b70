/*
 * Declares the simulated engine, the bundle of hardware services it owns and the helpers that
 * translate between scenario results and gnss::Result. The library factory fills a SimServices,
 * constructs a SimDevice with the scenario and a shared trace, then calls reportConstruction().
 * From there an operation enters on the daemon's thread, is matched to its scenario entry by name
 * and is answered from fWorker, where the session, epoch and callback state lives. Since that
 * state has no lock, code that touches it must run as a posted task. Member order matters as well:
 * fWorker is destroyed first and the scenario last.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "orbitd/Simulator/SimTrace.h"
#include "orbitd/Simulator/SimWorker.h"
#include "orbitd/Sources/HAL/GnssDevice.h"
#include "orbitd/Sources/HAL/GnssEmergencySuplConnectionManager.h"
#include "orbitd/Sources/HAL/GnssHalComm.h"
#include "orbitd/Sources/HAL/GnssHalExtensions.h"
#include "orbitd/Sources/HAL/GnssHalGpio.h"
#include "orbitd/Sources/HAL/GnssHalLogger.h"
#include "orbitd/Sources/HAL/GnssHalNvStorage.h"

namespace gnsssim {

// The hardware services handed to the factory; each may be empty.
struct SimServices {
  // Each pointer owns its service. It stays null when the caller passed none or when the
  // scenario's factory.leave names it, so it has to be tested before use.
  std::unique_ptr<GnssHal::Gpio> gpio;
  std::unique_ptr<GnssHal::Comm> comm;
  std::unique_ptr<GnssHal::Logger> logger;
  std::unique_ptr<GnssHal::NvStorage> nvStorage;
  std::unique_ptr<GnssHal::Extensions> extensions;
  std::unique_ptr<gnss::Emergency::Supl::ConnectionManager> supl;
};

// A receiver engine without a receiver: it implements gnss::Device on its
// own worker thread, from a scenario (JSON, see README.md beside this file).
// It produces epochs at a rate along a track, calls every callback from the
// worker, uses the hardware services it was given as an engine would, and
// traces every call with its arguments.
//
// Threads: the operations run on the caller's thread (the daemon's device
// queue) and only trace and post; all engine state is confined to the
// worker. The destructor ends the worker (dropping its pending tasks) before
// it releases the services.
class SimDevice : public gnss::Device {
 public:
  // The factory passes a scenario that has gone through its result and key checks, or an empty
  // object when none is configured, so keys may be absent but present ones have the expected kind.
  SimDevice(nlohmann::json scenario, std::shared_ptr<SimTrace> trace, SimServices services);
  // A std::thread that is still joinable when it is destroyed terminates the process, so
  // fBasebandResetThread has to be joined or detached before the members go.
  ~SimDevice() override;

  // Calls the factory result callback as the scenario's "factory" says.
  void reportConstruction(std::function<void(gnss::Result)> result);

  // Asked of a built device, whereas getGnssDeviceVersion() answers without one, from the
  // scenario's libraryVersion.
  int interfaceVersion() override;
  void reset(Completion completion) override;
  void clear(Completion completion) override;
  void deleteGnssData(uint64_t deletionFlags, Completion completion) override;
  // Takes two completions, and an operation's scenario entry has two sets of keys to match:
  // result, delayMs and calls, then completedResult, completedDelayMs and completedCalls.
  void start(uint64_t startArgument, Completion onAccepted, Completion onCompleted) override;
  void stop(Completion onAccepted, Completion onCompleted) override;
  // The six flags come in the same order as the members of PvtmFlags. They are all bool, so
  // swapping two of them compiles without a warning.
  void setPvtmReport(bool reportPvt, bool reportMeasurement, bool includeExtendedMeasurementInfo, bool reportSvInfo,
                     bool reportBandCorrections, bool reportTimeConversion, PvtmCallback callback,
                     Completion completion) override;
  // The file is borrowed for the duration of the call. A task that runs later on the worker needs
  // its own copy of whatever it uses from it, and the same holds for the other arguments passed by
  // reference.
  void injectAssistanceFile(const std::vector<uint8_t>& file, uint8_t fileKind, DecodedExtendedEphemerisCallback decoded,
                            Completion completion) override;
  void injectRtiFile(const std::vector<uint8_t>& file, DecodedRtiCallback decoded, Completion completion) override;
  void unusedOperation1() override;
  void injectAssistancePosition(bool altitudeValid, uint32_t reliability, uint64_t continuousTimeNs,
                                int32_t positionAssistType, const gnss::AssistancePositionAux& aux,
                                Completion completion, double latitude, double longitude, double altitude,
                                double verticalUncertainty, double semiMajorUncertainty, double semiMinorUncertainty,
                                double semiMajorAzimuth) override;
  // GPS time and continuous time describe the same instant, so they have to be stored as a pair.
  void injectAssistanceTime(uint64_t gpsTimeNs, uint64_t uncertaintyNs, uint64_t continuousTimeNs,
                            Completion completion) override;
  void setNmeaHandler(uint64_t sentenceMask, NmeaHandler handler, Completion completion) override;
  // Besides its operation entry this has a scenario section of its own, timeTransfer, with a
  // separate result and delayMs.
  void timeTransferSetPulse(TimeTransferDataCallback data, Completion completion, Completion done) override;
  void cleanTimeTransferPulse(Completion completion) override;
  void setAssistanceAccel(const std::vector<gnss::SensorSample>& samples, Completion completion) override;
  void setAssistanceGyro(const std::vector<gnss::SensorSample>& samples, Completion completion) override;
  void setAssistanceDem(uint64_t continuousTimeNs, Completion completion, double altitude,
                        double altitudeUncertainty) override;
  void setAssistanceMapVector(uint64_t continuousTimeNs, bool altitudeValid, bool isFreeway, bool isRailway,
                              bool isOneWayRoad, bool isTunnel, bool isBridge, Completion completion,
                              double startLatitude, double startLongitude, double startAltitude, double lengthMeters,
                              double directionDegrees, double widthMeters) override;
  void setAssistanceMotionActivityContext(uint64_t continuousTimeNs, int32_t motionContext, int32_t movingState,
                                          int32_t reliability, Completion completion) override;
  void setAssistanceMountState(uint64_t continuousTimeNs, int32_t mountState, Completion completion) override;
  void setAssistanceSignalEnvironment(int32_t signalEnvironment, Completion completion) override;
  void setAssistanceSpeedConstraint(uint64_t continuousTimeNs, Completion completion, double duration,
                                    double speedLowerBound, double speedUpperBound) override;
  void setAssistanceAlongTrackVelocity(uint64_t continuousTimeNs, Completion completion, double velocity,
                                       double velocityUncertainty) override;
  void setThermalRiskState(uint64_t continuousTimeNs, uint32_t thermalRiskScale, Completion completion) override;
  void setPowerReport(PowerCallback callback, Completion completion) override;
  void setConfigSimulatorMode(bool enabled, int32_t defaultGpsWeek, bool learningOff, Completion completion) override;
  void setConfigEnableGnssConstellations(uint32_t constellations, Completion completion) override;
  void setConfigDutyCycling(bool enabled, Completion completion) override;
  void unusedOperation2() override;
  void setCoexFlags(uint64_t coexFlags, Completion completion) override;
  void unusedOperation3() override;
  void startEmergencyPreemptiveSession(uint64_t startArgument, Completion onAccepted, Completion onCompleted) override;
  void stopEmergencyPreemptiveSession(Completion onAccepted, Completion onCompleted) override;
  void setEmergencyConfig(const gnss::Emergency::Config& config, Completion completion) override;
  void setEmergencySessionSummaryReport(EmergencySummaryCallback callback, Completion completion) override;
  void setEmergencyPositionReport(CplanePositionCallback callback, Completion completion) override;
  void setEmergencyMeasurementReport(CplaneMeasurementCallback callback, Completion completion) override;
  // Has its own callback and its own scenario switch, measurementReportWithEstimate, apart from
  // the plain measurement report.
  void setEmergencyMeasurementReportWithEstimate(CplaneMeasurementWithEstimateCallback callback,
                                                 Completion completion) override;
  void startEmergencyPosition(const gnss::Emergency::Cplane::PositionRequest& request,
                              const gnss::Emergency::Cplane::Context& context, Completion completion) override;
  void startEmergencyPositionWithoutContext(const gnss::Emergency::Cplane::PositionRequest& request,
                                            Completion completion) override;
  void stopEmergencyPosition(uint32_t sessionId, Completion completion) override;
  void setNwAssistanceNeededReport(AssistanceNeededCallback callback, Completion completion) override;
  void setNwAssistanceGpsRefTime(const gnss::Emergency::Cplane::GpsReferenceTime& time,
                                 Completion completion) override;
  void setNwAssistanceRefPosition(const gnss::Emergency::Cplane::ReferenceLocation& location,
                                  Completion completion) override;
  void setNwAssistanceGpsEphemeris(const gnss::Emergency::Cplane::GpsNavigationModel& model,
                                   Completion completion) override;
  void setNwAssistanceGpsAcquisition(const gnss::Emergency::Cplane::GpsAcqAssistance& acquisition,
                                     Completion completion) override;
  void setFtAssistanceNeededReport(FtAssistanceNeededCallback callback, Completion completion) override;
  void injectFtAssistance(const gnss::Emergency::Cplane::CellFTAssistance& assistance,
                          Completion completion) override;
  // The answer is the return value together with `init`, so it is complete when the call returns,
  // unlike the operations that answer through a Completion.
  int decodeSuplInit(const std::vector<uint8_t>& message, gnss::Emergency::Supl::Init& init) override;
  void setSuplInit(const std::vector<uint8_t>& message, const gnss::Emergency::Supl::Context& context,
                   Completion completion) override;
  void setSuplInitWithoutContext(const std::vector<uint8_t>& message, Completion completion) override;
  void setSuplLocationIdNeededReport(LocationIdNeededCallback callback, Completion completion) override;
  void setSuplLocationId(const gnss::Emergency::Supl::LocationId& locationId, Completion completion) override;
  void abortSuplSession(Completion completion) override;
  void setSuplSessionStatusReport(SuplSessionStatusCallback callback, Completion completion) override;
  void setSuplWlanMeasurementNeededReport(WlanMeasurementNeededCallback callback, Completion completion) override;
  void setSuplWlanMeasurements(const gnss::Emergency::Supl::WlanMeasurementList& measurements,
                               Completion completion) override;

 private:
  // Everything is off until setPvtmReport() asks for it.
  struct PvtmFlags {
    bool pvt = false, meas = false, extMeas = false, svInfo = false, bandCorrections = false, timeConversion = false;
  };

  // The scenario's entry for an operation ({} when absent).
  nlohmann::json operation(const std::string& name) const;
  // Traces the call and answers `completion` as the scenario says for `name`
  // (keys "result", "delayMs", "calls"), after running `effect` on the worker.
  void simple(const std::string& name, nlohmann::json args, Completion completion,
              std::function<void()> effect = nullptr);
  // Calls `completion` `calls` times (0: destroys it uncalled) with `result`;
  // on the worker.
  void answer(const std::string& name, const char* which, Completion completion, gnss::Result result, int calls);
  // `config` is a reference and operation() returns its entry by value, so the values needed later
  // must be read or copied before this returns. `which` and `prefix` are plain pointers: a task
  // that captures them needs strings that outlive it, such as literals.
  void answerLater(const std::string& name, const char* which, Completion completion, const nlohmann::json& config,
                   const char* prefix, std::function<void()> before = nullptr);

  // Worker-side behaviour.
  void beginSession(bool emergency);
  // The worker cannot withdraw a single posted task, so a pending epoch carries the generation it
  // was scheduled under. A task holding 3 is recognisable as stale once fEpochGeneration reads 4.
  void scheduleEpoch(uint64_t generation);
  void emitEpoch();
  void runExtensions();
  void runCplaneSequence(uint32_t sessionId);
  // The server name is passed by value, so the sequence does not depend on the lifetime of the
  // caller's string.
  void runSuplSequence(std::string server, int port);
  void reportSuplStatus(gnss::Emergency::Supl::Status status);
  void log(GnssHal::LogLevel level, const std::string& text);
  uint64_t gpsNowNs() const;
  // Not const, unlike gpsNowNs(): a reading may change members, so it belongs on the worker with
  // them.
  uint64_t receiverClockNs(uint64_t continuousNs);

  // Const after construction, so the caller's thread and the worker can both read it without a
  // lock. The const operator[] of nlohmann::json must not be given a missing key; use contains()
  // or value().
  const nlohmann::json fScenario;
  // Used from the caller's thread and from the worker; SimTrace has its own mutex for that.
  const std::shared_ptr<SimTrace> fTrace;
  // Declared after fTrace and before fWorker, so the services are destroyed once the worker has
  // ended but while the trace still exists.
  SimServices fServices;

  // Worker-confined state.
  PvtmFlags fFlags;
  // The callbacks from here on start out unset, and the daemon may set them in any order, so a
  // sequence can run while some of them are still empty.
  PvtmCallback fPvtm;
  NmeaHandler fNmea;
  // With no bit set no sentence is selected; setNmeaHandler() supplies the mask along with the
  // handler.
  uint64_t fNmeaMask = 0;
  PowerCallback fPower;
  EmergencySummaryCallback fSummary;
  CplanePositionCallback fCplanePosition;
  CplaneMeasurementCallback fCplaneMeasurement;
  CplaneMeasurementWithEstimateCallback fCplaneMeasurementWithEstimate;
  AssistanceNeededCallback fAssistanceNeeded;
  FtAssistanceNeededCallback fFtAssistanceNeeded;
  LocationIdNeededCallback fLocationIdNeeded;
  SuplSessionStatusCallback fSuplStatus;
  WlanMeasurementNeededCallback fWlanNeeded;
  // Separate from fEmergencyRunning because each kind of session has its own start and stop
  // operation, and the two flags can express both running at once.
  bool fRunning = false;
  bool fEmergencyRunning = false;
  uint64_t fEpochGeneration = 0;
  uint64_t fEpochIndex = 0;
  double fLatitude = 0, fLongitude = 0, fAltitude = 0;
  bool fTimeInjected = false;
  // Meaningful only while fTimeInjected is true. Zero is also the initial value, so it cannot
  // serve as the sign that no time was injected.
  uint64_t fInjectedGpsNs = 0, fInjectedContinuousNs = 0;
  uint64_t fSessionStartNs = 0;
  // Signed, since the scenario's receiverClock.jumpNs may be a negative whole number: -500 is a
  // jump back by 500 ns.
  int64_t fClockJumpNs = 0;
  // All 32 bits set, so no constellation is masked out until setConfigEnableGnssConstellations()
  // narrows it.
  uint32_t fConstellations = 0xffffffff;
  // A delayed baseband-reset request (extensions.basebandReset.delayMs).
  std::thread fBasebandResetThread;

  // Last member: its thread ends before the state above goes away.
  SimWorker fWorker;
};

// "kSuccess" ... "kCompletedWithFailure" or a number; `fallback` otherwise.
gnss::Result parseResult(const nlohmann::json& value, gnss::Result fallback);
// Used for trace lines, so they show a name where the scenario may have given a number.
const char* resultName(gnss::Result result);
// Whether `value` names a result (null: the default one).
bool isResult(const nlohmann::json& value);
// "kDropped, kSuccess, ..., kCompletedWithFailure".
std::string resultNames();

}  // namespace gnsssim
