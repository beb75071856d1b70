#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "OrbitdProtocol.pb.h"
#include "orbitd/Sources/Daemon/OrbitdEngineBuilder.h"
#include "orbitd/Sources/Daemon/OrbitdExceptionInfo.h"
#include "orbitd/Sources/Daemon/ReceiverClockConversion.h"
#include "orbitd/Sources/HAL/GnssDevice.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/Timer.h"
#include "platform/system/Transaction.h"

class OrbitdPerformanceSummary;
class OrbitdResourceWatcher;
class VendorLogger;

// The device manager: holds the receiver engine (through its engine
// builder) and everything that outlives one request: session flags, timers,
// the engine-log writer, the OS keep-alive transaction and the two callbacks
// through which every response and indication leaves the daemon.
//
// Its work is split by concern over several files: this header and
// OrbitdGnssDeviceManager.cpp (construction, sending, STATUS, termination),
// OrbitdGnssDeviceManagerDispatch.cpp (handleRequest and the type tables),
// OrbitdGnssDeviceManagerSessions.cpp (regular and emergency-preemptive
// sessions), OrbitdGnssDeviceManagerAssistance.cpp (assistance and
// configuration requests), OrbitdGnssDeviceManagerEmergency.cpp (emergency
// and SUPL requests), OrbitdGnssDeviceManagerReports.cpp (time transfer,
// NMEA, power and the engine's reports) and OrbitdGnssDeviceManagerFaults.cpp
// (exception indications, fault exits and hardware reset).
//
// Threads: everything runs on the device queue (the client manager's
// "com.orvane.orbitd.gnssdeviceq"), except sendResponse, sendIndication and
// sendExceptionIndication, which the engine's threads also call, and
// handleHardwareReset, which the engine's extension calls on its own thread.
// The session flags are atomic because the engine's accept callbacks write
// them on engine threads.
class OrbitdGnssDeviceManager {
 public:
  using ResponseCallback = std::function<void(proto::orbitd::Response&&)>;
  using IndicationCallback = std::function<void(proto::orbitd::Indication&&)>;
  using ExceptionInfo = OrbitdExceptionInfo;

  // What the device manager reaches outside itself; tests replace parts.
  // Empty members take the daemon's own (see the constructor).
  struct Environment {
    // Ends the process at once with the given status (no destructors, no
    // exit handlers). Default: _exit.
    std::function<void(int status)> exitProcess;
    // Holds the receiver's reset line low (BigPowerSwitch). Default: a
    // GnssHal::GpioEmbedded made for this alone.
    std::function<void()> holdReceiverInReset;
    // Clears both caches of the configured non-volatile store file (hard
    // clear). Default: a GnssHal::PlatformNvStore on the configured file.
    std::function<void()> clearNvStoreFile;
    // Called before every immediate exit, after the device manager's own
    // preparation: lets the client manager send what is queued for the
    // client and the logs flush, within a short bound.
    std::function<void()> beforeExit;
    // The engine build's service makers (empty: the daemon's).
    OrbitdEngineBuilder::ServiceMakers serviceMakers;
  };

  // `deviceQueue` is the client manager's device-queue member; it must
  // outlive the device manager. Both callbacks must be non-empty (an empty
  // one is an assertion failure). Takes the OS transaction.
  OrbitdGnssDeviceManager(ResponseCallback responseCallback, IndicationCallback indicationCallback,
                          const platform::dispatch::Queue* deviceQueue, Environment environment = {});
  // Only if main's run loop returns: stops the sessions, deletes the engine
  // object (the library stays loaded), then the other members.
  ~OrbitdGnssDeviceManager();
  OrbitdGnssDeviceManager(const OrbitdGnssDeviceManager&) = delete;
  OrbitdGnssDeviceManager& operator=(const OrbitdGnssDeviceManager&) = delete;

  // Device queue. Every request of the client; all results leave as
  // responses and indications.
  void handleRequest(const std::unique_ptr<proto::orbitd::Request>& request, uint64_t timeNs);

  // Device queue; queued by the client manager.
  void handleClientConnection();
  [[noreturn]] void handleClientCrash();
  [[noreturn]] void handleTerminationSignal();
  void handleTerminationImminentFromSystem();

  // Any thread.
  void sendResponse(proto::orbitd::Request_Type type, gnss::Result result);
  // Sends `indication` whole; the message itself is left to the caller
  // (handlePvtm reuses one message's allocations from epoch to epoch).
  void sendIndication(proto::orbitd::Indication&& indication);
  void sendStatusIndication();

  // Device queue.
  void takeOsTransaction();
  void releaseOsTransaction();
  void prepareForTermination(const std::string& reason, bool stopDevice);
  void destroyDevice();
  [[noreturn]] void exitWithReason(const std::string& reason);
  // Blocks until the promise behind `future` has a value.
  static gnss::Result waitForResult(std::future<gnss::Result> future);

  // Faults (OrbitdGnssDeviceManagerFaults.cpp). sendExceptionIndication on
  // any thread; the others on the device queue, handleHardwareReset also on
  // the engine's threads.
  void sendExceptionIndication(const ExceptionInfo& info);
  [[noreturn]] void exitAfterException(const ExceptionInfo& info);
  void handleHardwareReset(const ExceptionInfo& info);

  // State for tests and STATUS. Device queue (flags: any thread).
  bool hasOsTransaction() const { return fOsTransaction.has_value(); }
  bool regSession() const { return fRegSession; }
  bool emergSession() const { return fEmergSession; }
  bool deviceDestroyed() const { return fDeviceDestroyed; }
  gnss::Result deviceCtrStatus() const { return fEngine->deviceCtrStatus(); }
  gnss::Device* device() const { return fEngine->device(); }
  const ReceiverClockConversion& receiverClockConversion() const { return fReceiverClockConversion; }

  // GPS seconds now: from the last injected assistance time when there is
  // one (`fromAssistance` true), else from the calendar clock. Device queue.
  double currentGpsTime(bool& fromAssistance) const;

 private:
  using Request = proto::orbitd::Request;
  using Completion = gnss::Device::Completion;

  // Dispatch (OrbitdGnssDeviceManagerDispatch.cpp).
  bool handleRequestWithoutDevice(const Request& request, const Completion& respond);
  void handleRequestWithDevice(const Request& request, uint64_t timeNs, const Completion& respond);
  void handleBuildDevice(const Completion& respond);
  void handleLtlInfo(const Request& request, const Completion& respond);
  void handleCntinStatusUpdate(const Request& request, const Completion& respond);
  [[noreturn]] void handleExit(const Request& request, const Completion& respond);
  [[noreturn]] void handleForceClearAllNv();
  void createDevice();

  // Sessions (OrbitdGnssDeviceManagerSessions.cpp).
  void handleStart(const Request& request, const Completion& respond);
  void handleStop(const Completion& respond);
  void handleStartEmergencyPreemptiveSession(const Request& request, const Completion& respond);
  void handleStopEmergencyPreemptiveSession(const Completion& respond);
  void deviceStopBlocking();
  // The stop-completed timer: armed by the stops and a lazy build, it
  // reports the end of a stop (STOP_COMPLETED) one period later.
  void createStopCompletedTimer();
  void handleStopCompletedTimer();
  // The position watchdog: armed when the engine accepts a regular start,
  // it expects a fix within every PvtmTimeOut seconds (device queue).
  void createPvtmWatchdogTimer();
  void handlePvtmWatchdog(int32_t periodSeconds);
  void cancelPvtmWatchdogTimer();

  // Assistance and configuration (OrbitdGnssDeviceManagerAssistance.cpp);
  // true when the request was one of them.
  bool handleAssistanceRequest(const Request& request, uint64_t timeNs, const Completion& respond);
  // The extended-ephemeris copy on disk: rewritten when its content
  // differs; false when that write failed.
  bool keepExtendedEphemerisCopy(const std::vector<uint8_t>& content);
  // The decoded-file callbacks, continued on the device queue.
  void handleDecodedExtendedEphemeris(const gnss::DecodedExtendedEphemeris& decoded);
  void handleDecodedRti(const gnss::DecodedRti& decoded);
  // An LTL answer that arrives with no session active.
  void onLtlInfoWithoutSession();
  // After each request that reached the engine path (and INJECT_LTL_INFO).
  void onRequestHandled(const Request& request);

  // Emergency and SUPL (OrbitdGnssDeviceManagerEmergency.cpp); true when
  // the request was one of them.
  bool handleEmergencyRequest(const Request& request, uint64_t timeNs, const Completion& respond);

  // Time transfer, report configuration and the engine's reports
  // (OrbitdGnssDeviceManagerReports.cpp).
  bool handleReportRequest(const Request& request, const Completion& respond);
  void handlePvtm(PvtmHandoff::Epoch& epoch);
  void handleNmeaSentences(std::vector<std::string>&& sentences);
  void sendPowerMeasurementIndication(std::unique_ptr<gnss::PwrMeasurement> measurement);
  void updateReceiverClockConversion();
  void monitorOutsideActivity();
  // The fix's integrity flags against the build week and the injected
  // extended-ephemeris data.
  void crosscheckFixTime(gnss::Fix& fix);

  OrbitdEngineBuilder::Hooks engineHooks();
  bool isQuilloFamily() const;

  Environment fEnvironment;

  // Device queue unless marked.
  bool fBuildDeviceReceived = false;
  bool fDeviceDestroyed = false;
  // prepareForTermination has run: the engine stays stopped until the
  // process ends, so requests that need it are answered kAborted.
  bool fTerminationPrepared = false;
  std::unique_ptr<VendorLogger> fVendorLogger;
  // Only with "VendorLogQA": runs from a regular start's acceptance to the
  // completion of its stop.
  std::unique_ptr<OrbitdResourceWatcher> fResourceWatcher;
  // Fed by the request, response, indication and position hooks.
  std::unique_ptr<OrbitdPerformanceSummary> fPerformanceSummary;
  // Written on the device queue and by the engine's start callbacks.
  std::atomic<bool> fRegSession{false};
  std::atomic<bool> fEmergSession{false};
  std::atomic<bool> fEmergPositionActive{false};
  double fLastStopTime = 0;
  uint64_t fCreationTimeNs = 0;
  // Written by the stop's completion (engine thread), read on the device
  // queue.
  std::atomic<gnss::Result> fStopStatus{gnss::kUnavailable};
  // Set once a hardware reset has been triggered (any thread).
  std::atomic<bool> fUnresponsiveRegistered{false};
  std::unique_ptr<platform::dispatch::Timer> fStopCompletedTimer;
  // The fix path (device queue).
  ReceiverClockConversion fReceiverClockConversion;
  // The PVTM indication under construction, cleared for each epoch.
  proto::orbitd::Indication fPvtmIndication;
  // Epochs of the report a client set up (SET_PVTM_REPORT).
  std::unique_ptr<PvtmHandoff> fReportPvtmHandoff;
  // Set by every PVTM report with a fix; the position watchdog clears it.
  bool fPvtmWatchdogKicked = false;
  std::unique_ptr<platform::dispatch::Timer> fPvtmWatchdogTimer;
  // Continuous-clock seconds when the watchdog was armed or last ticked.
  double fPvtmWatchdogLastTick = 0;
  // Counts regular STARTs, so that an acceptance arriving after its
  // session has already been stopped arms nothing.
  uint64_t fRegSessionGeneration = 0;
  // GPS seconds; 0: no extended-ephemeris data injected.
  uint64_t fExtendedEphemerisStartTime = 0;
  // The engine's half of a time transfer (the pulse mark is the engine
  // builder's).
  gnss::TimeTransferData fTimeTransferFromGnssVendor;
  bool fFromGnssVendorSet = false;
  bool fAssistanceTimeValid = false;
  uint64_t fAssistanceTimeGpsNs = 0;
  uint64_t fAssistanceTimeContNs = 0;
  const platform::dispatch::Queue* fDeviceQueue = nullptr;
  std::optional<platform::system::Transaction> fOsTransaction;
  const ResponseCallback fClientManagerResponseCallback;
  const IndicationCallback fClientManagerIndicationCallback;
  // The engine build and what it leaves (engine object, library handle,
  // build status, borrowed NV store, LTL and CNTIN answers). Last, so it is
  // destroyed first: the engine object goes before the members its
  // function objects use.
  std::unique_ptr<OrbitdEngineBuilder> fEngine;
};
