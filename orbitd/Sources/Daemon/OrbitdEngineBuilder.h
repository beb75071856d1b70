#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "OrbitdProtocol.pb.h"
#include "orbitd/Sources/Daemon/OrbitdExceptionInfo.h"
#include "orbitd/Sources/Daemon/PvtmHandoff.h"
#include "orbitd/Sources/HAL/GnssDevice.h"
#include "orbitd/Sources/HAL/GnssHalComm.h"
#include "orbitd/Sources/HAL/GnssHalExtensionsQuillo.h"
#include "orbitd/Sources/HAL/GnssHalExtensionsTarnik.h"
#include "orbitd/Sources/HAL/GnssHalGpio.h"
#include "orbitd/Sources/HAL/GnssHalLogger.h"
#include "orbitd/Sources/HAL/GnssHalNvStorage.h"
#include "orbitd/Sources/HAL/GnssHalTimeTransferPulseMark.h"
#include "orbitd/Sources/HAL/Implementation/GnssHalCommPcie.h"
#include "orbitd/Sources/HAL/Implementation/GnssHalCommUart.h"
#include "platform/dispatch/Queue.h"

class OrbitdPlatformInfo;
class OrbitdPreferences;
class VendorLogger;

// The engine build of the device manager: loads the receiver engine library
// for the hardware, creates the hardware services of the hardware's family,
// hands them to the engine's factory, checks the engine's interface version
// and registers the report callbacks (createDevice, configureDevice and on
// the Quillo family configureLibquilloDevice). It owns what the build leaves
// behind: the library handle (never closed), the engine object, the build's
// outcome, the borrowed pointer to the engine's non-volatile store and the
// state that the function objects handed to the engine and its services
// write (LTL and CNTIN answers, SUPL context, the last time-mark pulse).
// The device manager owns one builder and reaches the rest of the daemon
// through Hooks.
//
// Threads: createDevice() and the accessors run on the device queue. The
// function objects handed out run on the threads of their callers (the
// engine's threads, the SUPL connection manager's, the PCIe link's) and only
// touch the state guarded below; the PVTM report and the pulse mark are
// posted to the device queue. The builder must outlive the engine object
// (it owns it, and deletes it first).
class OrbitdEngineBuilder {
 public:
  using PvtmHandler = PvtmHandoff::Handler;
  using LtlInfoAnswer = std::function<void(GnssHal::ExtensionsQuillo::LtlInfo const&)>;
  using CntinStatusAnswer = std::function<void(GnssHal::ExtensionsTarnik::CntinStatus)>;

  // The device manager's operations that the build and the engine's ways
  // back into the daemon use. All must be set.
  struct Hooks {
    // Any thread.
    std::function<void(proto::orbitd::Indication)> sendIndication;
    // Sends EXCEPTION and asks for the report; any thread.
    std::function<void(const OrbitdExceptionInfo&)> sendExceptionIndication;
    // On the caller's thread; returns only when the fault is ignored.
    std::function<void(const OrbitdExceptionInfo&)> handleHardwareReset;
    // Ends the process; does not return.
    std::function<void(const std::string&)> exitWithReason;
    // Stops the engine's sessions (device queue).
    std::function<void()> destroyDevice;
    // One epoch of the engine (device queue).
    PvtmHandler handlePvtm;
    // An NMEA batch (engine thread).
    std::function<void(std::vector<std::string>&&)> handleNmeaSentences;
    // A power measurement (engine thread).
    std::function<void(std::unique_ptr<gnss::PwrMeasurement>)> sendPowerMeasurementIndication;
    // After a new pulse mark (device queue).
    std::function<void()> updateReceiverClockConversion;
  };

  // How a build makes the hardware services that need the platform; the
  // standard makers build the daemon's own (engine logger over the engine
  // log, non-volatile store on the configured file, GPIO on the control
  // driver, serial and PCIe transports). Tests replace single makers.
  struct ServiceMakers {
    std::function<std::unique_ptr<GnssHal::Logger>(VendorLogger&)> logger;
    std::function<std::unique_ptr<GnssHal::NvStorage>()> nvStore;
    std::function<std::unique_ptr<GnssHal::Gpio>(std::function<void(GnssHal::TimeTransferPulseMark)>)> gpio;
    std::function<std::unique_ptr<GnssHal::Comm>(const GnssHal::CommUart::Config&)> uart;
    std::function<std::unique_ptr<GnssHal::CommPcie>(GnssHal::CommPcie::ExitCallback,
                                                     GnssHal::CommPcie::TimeMarkCallback)>
        pcie;
  };
  // The daemon's makers for the given platform and preferences (null: the
  // process's), which must outlive the builder.
  static ServiceMakers standardServiceMakers(const OrbitdPlatformInfo* platform = nullptr,
                                             const OrbitdPreferences* preferences = nullptr);

  // The PCIe transport's open budget, seconds.
  static constexpr int kPcieOpenBudgetSeconds = 72;
  // Quillo and Tarnik NMEA masks when "NmeaMaskOverride" is 0.
  static constexpr uint64_t kQuilloNmeaMask = 566;
  static constexpr uint64_t kTarnikNmeaMask = 255;

  // `vendorLogger` is the device manager's engine-log writer; it, the device
  // queue, `platform` and `preferences` (null: the process's) must outlive the
  // builder. Empty makers are taken from standardServiceMakers.
  OrbitdEngineBuilder(VendorLogger& vendorLogger, platform::dispatch::Queue deviceQueue, Hooks hooks,
                      ServiceMakers makers = {}, const OrbitdPlatformInfo* platform = nullptr,
                      const OrbitdPreferences* preferences = nullptr);
  // Deletes the engine object (through its virtual destructor); the library
  // stays loaded.
  ~OrbitdEngineBuilder();
  OrbitdEngineBuilder(const OrbitdEngineBuilder&) = delete;
  OrbitdEngineBuilder& operator=(const OrbitdEngineBuilder&) = delete;

  // Deletes the engine object through its virtual destructor, if there is
  // one (the device manager's destruction); the library stays loaded.
  void deleteDevice();

  // Builds the engine; blocks the device queue for the factory and every
  // registration (no time limit). Outcome: deviceCtrAttempted() and
  // deviceCtrStatus(). A library that cannot serve ends the process.
  void createDevice();
  // Steps of createDevice: true when every registration whose failure stops
  // the build succeeded.
  bool configureDevice();
  bool configureLibquilloDevice();

  // The engine to send requests to: only after a build whose factory, version
  // check and registrations all succeeded, else null. An engine object that
  // failed its build is kept (engineObject) but never handed out here.
  gnss::Device* device() const { return fDeviceUsable ? fDevice.get() : nullptr; }
  // The engine object, also one that failed its build.
  gnss::Device* engineObject() const { return fDevice.get(); }
  void* dynlibHandle() const { return fDynlibHandle; }
  bool deviceCtrAttempted() const { return fDeviceCtrAttempted; }
  gnss::Result deviceCtrStatus() const { return fDeviceCtrStatus; }
  // destroyDevice sets kAborted.
  void setDeviceCtrStatus(gnss::Result status) { fDeviceCtrStatus = status; }
  // The store the engine took from its holder, or null (also when the engine
  // left it there: the build destroyed it then).
  GnssHal::NvStorage* nvStore() const { return fNvStore; }
  uint64_t deviceBuildTimeNs() const { return fDeviceBuildTimeNs; }
  double spinUpTime() const { return fSpinUpTime; }
  void setSpinUpTime(double seconds) { fSpinUpTime = seconds; }

  // The LTL answer the engine left with its latest request, moved out (empty
  // when none); clearLtlInfoAnswer drops it (destroyDevice).
  LtlInfoAnswer takeLtlInfoAnswer();
  bool hasLtlInfoAnswer() const;
  void clearLtlInfoAnswer();
  // A copy of the engine's latest CNTIN answer (empty when none).
  CntinStatusAnswer cntinStatusAnswer() const;

  // The SUPL context the connection manager's callbacks read (written by the
  // SUPL-init requests).
  void setSuplContext(bool isServingCellLte, std::vector<uint8_t> certificate);
  // The account identifier (nsuuid) of the last SUPL context that carried
  // one; kept until replaced.
  void setSuplAccountId(std::string accountId);
  std::string suplAccountId() const;
  // The last time-mark pulse and whether one has been stored.
  GnssHal::TimeTransferPulseMark timeMarkFromGpio(bool* set = nullptr) const;
  // After a completed time transfer: the mark to zeros, not set.
  void clearTimeMarkFromGpio() {
    fTimeMarkFromGpio = {};
    fFromGpioSet = false;
  }

 private:
  // The function objects handed out; each captures the builder.
  void onPulseMark(GnssHal::TimeTransferPulseMark mark);
  void onCommExit(std::string reason);
  void onLtlRequest(GnssHal::ExtensionsQuillo::LtlInfoRequest const& request, LtlInfoAnswer answer);
  void onBasebandReset(int code, std::string reason);
  void onRecoveryStatistics(GnssHal::ExtensionsTarnik::RecoveryStatistics const& statistics);
  void onCntinEnable(CntinStatusAnswer answer);
  void onCntinDisable();
  bool onServingCellQuery();
  void onCertificate(std::vector<uint8_t>& out);
  void onSuplConnectionStatus(gnss::Emergency::Supl::Status status);
  void onAccountId(std::string& out);
  void onSuplSessionStatus(const gnss::Emergency::Supl::SessionStatus& status);

  // Makes one registration and waits for its completion.
  template <typename Call>
  gnss::Result registerAndWait(const char* what, Call&& call);

  const OrbitdPlatformInfo& platformInfo() const;
  const OrbitdPreferences& preferences() const;

  VendorLogger& fVendorLogger;
  const platform::dispatch::Queue fDeviceQueue;
  const Hooks fHooks;
  PvtmHandoff fPvtmHandoff;  // to fHooks.handlePvtm
  const ServiceMakers fMakers;
  const OrbitdPlatformInfo* const fPlatform;
  const OrbitdPreferences* const fPreferences;

  // Device queue.
  void* fDynlibHandle = nullptr;
  std::unique_ptr<gnss::Device> fDevice;
  bool fDeviceUsable = false;
  bool fDeviceCtrAttempted = false;
  gnss::Result fDeviceCtrStatus = gnss::kPermissionDenied;
  GnssHal::NvStorage* fNvStore = nullptr;
  uint64_t fDeviceBuildTimeNs = 0;
  double fSpinUpTime = 0;

  // Written on engine threads, read on the device queue.
  mutable std::mutex fAnswerMutex;
  LtlInfoAnswer fLtlInfoCallback;
  CntinStatusAnswer fCntinStatusCallback;

  mutable std::mutex fSuplMutex;
  bool fIsServingCellLte = false;
  std::vector<uint8_t> fSuplCertificate;
  std::string fSuplAccountId;

  // Device queue (the pulse-mark notifier posts there).
  GnssHal::TimeTransferPulseMark fTimeMarkFromGpio;
  bool fFromGpioSet = false;
};
