#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orbitd/Sources/HAL/GnssDecodedExtendedEphemeris.h"
#include "orbitd/Sources/HAL/GnssDecodedRti.h"
#include "orbitd/Sources/HAL/GnssEmergencyConfig.h"
#include "orbitd/Sources/HAL/GnssEmergencyCplaneAssistance.h"
#include "orbitd/Sources/HAL/GnssEmergencyCplaneReports.h"
#include "orbitd/Sources/HAL/GnssEmergencySummaryReport.h"
#include "orbitd/Sources/HAL/GnssEmergencySupl.h"
#include "orbitd/Sources/HAL/GnssFix.h"
#include "orbitd/Sources/HAL/GnssKlobucharModelParameters.h"
#include "orbitd/Sources/HAL/GnssMeasurementReport.h"
#include "orbitd/Sources/HAL/GnssPwrMeasurement.h"
#include "orbitd/Sources/HAL/GnssReceiverBandCorrections.h"
#include "orbitd/Sources/HAL/GnssResult.h"
#include "orbitd/Sources/HAL/GnssSvInfo.h"
#include "orbitd/Sources/HAL/GnssTimeConversionInfo.h"
#include "orbitd/Sources/HAL/GnssTimeTransferData.h"

namespace gnss {

// One accelerometer or gyroscope sample, one per wire sample in wire order.
struct SensorSample {
  uint64_t continuousTimeNs = 0;
  float x = 0;
  float y = 0;
  float z = 0;
};

// The eight-byte record of injectAssistancePosition; the daemon passes it
// zeroed and its meaning is the engine's.
struct AssistancePositionAux {
  std::array<uint8_t, 8> bytes{};
};

// The receiver engine as the daemon drives it. An engine library implements
// it and hands one object out of its factory (see GnssDeviceLibrary.h).
//
// The order of the virtual operations below is part of the contract with the
// engine libraries, which are built against this declaration: never reorder,
// insert or remove one. The three `unusedOperation` slots hold places the
// daemon never calls.
//
// Threads: the daemon calls every operation from its device queue, one at a
// time; `~Device` runs with no other call in progress. The engine may call any
// callback on any of its own threads, at any time after the call that handed
// it over, also while the daemon is inside another operation.
//
// Completion contract: every Completion is called exactly once, when the
// operation is done; the start and stop operations call `onAccepted` once
// when the command is taken and `onCompleted` once when the session has
// really started or stopped. Report callbacks stay registered until a later
// call of the same operation replaces them. Integer-class arguments come
// first, floating arguments after them.
class Device {
 public:
  // The interface version declared here.
  static constexpr int kInterfaceVersion = 2302;

  using Completion = std::function<void(Result)>;
  // Any pointer may be empty, any vector empty.
  using PvtmCallback = std::function<void(std::unique_ptr<Fix>, std::unique_ptr<MeasurementReport>,
                                          std::vector<SvInfo>&&, std::vector<ReceiverBandCorrections>&&,
                                          std::unique_ptr<TimeConversionInfo>,
                                          std::unique_ptr<KlobucharModelParameters>)>;
  using NmeaHandler = std::function<void(std::vector<std::string>&&)>;
  using PowerCallback = std::function<void(std::unique_ptr<PwrMeasurement>)>;
  using DecodedExtendedEphemerisCallback = std::function<void(DecodedExtendedEphemeris&&)>;
  using DecodedRtiCallback = std::function<void(DecodedRti&&)>;
  using TimeTransferDataCallback = std::function<void(Result, TimeTransferData)>;
  using EmergencySummaryCallback = std::function<Result(const Emergency::SummaryReport&)>;
  using CplanePositionCallback = std::function<Result(const Emergency::Cplane::PositionReport&)>;
  using CplaneMeasurementCallback = std::function<Result(const Emergency::Cplane::MeasurementReport&)>;
  using CplaneMeasurementWithEstimateCallback =
      std::function<Result(const Emergency::Cplane::MeasurementReportWithEstimate&)>;
  using AssistanceNeededCallback = std::function<Result(const Emergency::Cplane::AssistanceNeededReport&)>;
  using FtAssistanceNeededCallback = std::function<void(const Emergency::Cplane::CellFTAssistanceRequest&)>;
  using LocationIdNeededCallback = std::function<Result()>;
  using SuplSessionStatusCallback = std::function<void(const Emergency::Supl::SessionStatus&)>;
  using WlanMeasurementNeededCallback = std::function<Result(const Emergency::Supl::WlanMeasurementRequest&)>;

  // 2302 for this declaration; the daemon destroys an engine that answers
  // anything else before any other call.
  virtual int interfaceVersion() = 0;
  // Frees the engine and every hardware service handed to its factory.
  virtual ~Device() = default;

  virtual void reset(Completion completion) = 0;
  virtual void clear(Completion completion) = 0;
  virtual void deleteGnssData(uint64_t deletionFlags, Completion completion) = 0;
  virtual void start(uint64_t startArgument, Completion onAccepted, Completion onCompleted) = 0;
  virtual void stop(Completion onAccepted, Completion onCompleted) = 0;
  // Replaces the PVTM callback; called per epoch with what the flags select.
  virtual void setPvtmReport(bool reportPvt, bool reportMeasurement, bool includeExtendedMeasurementInfo,
                             bool reportSvInfo, bool reportBandCorrections, bool reportTimeConversion,
                             PvtmCallback callback, Completion completion) = 0;
  // `file` is the decompressed file; `fileKind` 3 or 4. The decoded callback
  // is called once per decoded file.
  virtual void injectAssistanceFile(const std::vector<uint8_t>& file, uint8_t fileKind,
                                    DecodedExtendedEphemerisCallback decoded, Completion completion) = 0;
  virtual void injectRtiFile(const std::vector<uint8_t>& file, DecodedRtiCallback decoded,
                             Completion completion) = 0;
  virtual void unusedOperation1() = 0;
  // Latitude, longitude and altitude on the WGS-84 ellipsoid; reliability
  // 10, 25, 50, 75 or 0.
  virtual void injectAssistancePosition(bool altitudeValid, uint32_t reliability, uint64_t continuousTimeNs,
                                        int32_t positionAssistType, const AssistancePositionAux& aux,
                                        Completion completion, double latitude, double longitude,
                                        double altitude, double verticalUncertainty,
                                        double semiMajorUncertainty, double semiMinorUncertainty,
                                        double semiMajorAzimuth) = 0;
  // `continuousTimeNs` is the continuous-clock time of `gpsTimeNs`.
  virtual void injectAssistanceTime(uint64_t gpsTimeNs, uint64_t uncertaintyNs, uint64_t continuousTimeNs,
                                    Completion completion) = 0;
  // Replaces the NMEA handler.
  virtual void setNmeaHandler(uint64_t sentenceMask, NmeaHandler handler, Completion completion) = 0;
  // `done` is called when the pulse work has finished; the data callback
  // once with the pulse's result and data.
  virtual void timeTransferSetPulse(TimeTransferDataCallback data, Completion completion, Completion done) = 0;
  virtual void cleanTimeTransferPulse(Completion completion) = 0;
  virtual void setAssistanceAccel(const std::vector<SensorSample>& samples, Completion completion) = 0;
  virtual void setAssistanceGyro(const std::vector<SensorSample>& samples, Completion completion) = 0;
  virtual void setAssistanceDem(uint64_t continuousTimeNs, Completion completion, double altitude,
                                double altitudeUncertainty) = 0;
  virtual void setAssistanceMapVector(uint64_t continuousTimeNs, bool altitudeValid, bool isFreeway,
                                      bool isRailway, bool isOneWayRoad, bool isTunnel, bool isBridge,
                                      Completion completion, double startLatitude, double startLongitude,
                                      double startAltitude, double lengthMeters, double directionDegrees,
                                      double widthMeters) = 0;
  virtual void setAssistanceMotionActivityContext(uint64_t continuousTimeNs, int32_t motionContext,
                                                  int32_t movingState, int32_t reliability,
                                                  Completion completion) = 0;
  virtual void setAssistanceMountState(uint64_t continuousTimeNs, int32_t mountState, Completion completion) = 0;
  virtual void setAssistanceSignalEnvironment(int32_t signalEnvironment, Completion completion) = 0;
  virtual void setAssistanceSpeedConstraint(uint64_t continuousTimeNs, Completion completion, double duration,
                                            double speedLowerBound, double speedUpperBound) = 0;
  virtual void setAssistanceAlongTrackVelocity(uint64_t continuousTimeNs, Completion completion,
                                               double velocity, double velocityUncertainty) = 0;
  virtual void setThermalRiskState(uint64_t continuousTimeNs, uint32_t thermalRiskScale,
                                   Completion completion) = 0;
  // Replaces the power callback.
  virtual void setPowerReport(PowerCallback callback, Completion completion) = 0;
  virtual void setConfigSimulatorMode(bool enabled, int32_t defaultGpsWeek, bool learningOff,
                                      Completion completion) = 0;
  virtual void setConfigEnableGnssConstellations(uint32_t constellations, Completion completion) = 0;
  virtual void setConfigDutyCycling(bool enabled, Completion completion) = 0;
  virtual void unusedOperation2() = 0;
  virtual void setCoexFlags(uint64_t coexFlags, Completion completion) = 0;
  virtual void unusedOperation3() = 0;
  virtual void startEmergencyPreemptiveSession(uint64_t startArgument, Completion onAccepted,
                                               Completion onCompleted) = 0;
  virtual void stopEmergencyPreemptiveSession(Completion onAccepted, Completion onCompleted) = 0;
  virtual void setEmergencyConfig(const Emergency::Config& config, Completion completion) = 0;
  virtual void setEmergencySessionSummaryReport(EmergencySummaryCallback callback, Completion completion) = 0;
  virtual void setEmergencyPositionReport(CplanePositionCallback callback, Completion completion) = 0;
  virtual void setEmergencyMeasurementReport(CplaneMeasurementCallback callback, Completion completion) = 0;
  virtual void setEmergencyMeasurementReportWithEstimate(CplaneMeasurementWithEstimateCallback callback,
                                                         Completion completion) = 0;
  virtual void startEmergencyPosition(const Emergency::Cplane::PositionRequest& request,
                                      const Emergency::Cplane::Context& context, Completion completion) = 0;
  virtual void startEmergencyPositionWithoutContext(const Emergency::Cplane::PositionRequest& request,
                                                    Completion completion) = 0;
  virtual void stopEmergencyPosition(uint32_t sessionId, Completion completion) = 0;
  virtual void setNwAssistanceNeededReport(AssistanceNeededCallback callback, Completion completion) = 0;
  virtual void setNwAssistanceGpsRefTime(const Emergency::Cplane::GpsReferenceTime& time,
                                         Completion completion) = 0;
  virtual void setNwAssistanceRefPosition(const Emergency::Cplane::ReferenceLocation& location,
                                          Completion completion) = 0;
  virtual void setNwAssistanceGpsEphemeris(const Emergency::Cplane::GpsNavigationModel& model,
                                           Completion completion) = 0;
  virtual void setNwAssistanceGpsAcquisition(const Emergency::Cplane::GpsAcqAssistance& acquisition,
                                             Completion completion) = 0;
  virtual void setFtAssistanceNeededReport(FtAssistanceNeededCallback callback, Completion completion) = 0;
  virtual void injectFtAssistance(const Emergency::Cplane::CellFTAssistance& assistance,
                                  Completion completion) = 0;
  // Synchronous, on the calling thread (it must not wait for the device
  // queue): non-zero when it decoded `message` and filled `init`, else 0.
  virtual int decodeSuplInit(const std::vector<uint8_t>& message, Emergency::Supl::Init& init) = 0;
  virtual void setSuplInit(const std::vector<uint8_t>& message, const Emergency::Supl::Context& context,
                           Completion completion) = 0;
  virtual void setSuplInitWithoutContext(const std::vector<uint8_t>& message, Completion completion) = 0;
  virtual void setSuplLocationIdNeededReport(LocationIdNeededCallback callback, Completion completion) = 0;
  virtual void setSuplLocationId(const Emergency::Supl::LocationId& locationId, Completion completion) = 0;
  virtual void abortSuplSession(Completion completion) = 0;
  virtual void setSuplSessionStatusReport(SuplSessionStatusCallback callback, Completion completion) = 0;
  virtual void setSuplWlanMeasurementNeededReport(WlanMeasurementNeededCallback callback,
                                                  Completion completion) = 0;
  virtual void setSuplWlanMeasurements(const Emergency::Supl::WlanMeasurementList& measurements,
                                       Completion completion) = 0;
};

}  // namespace gnss
