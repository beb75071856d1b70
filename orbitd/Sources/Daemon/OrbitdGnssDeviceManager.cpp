/*
 * Builds the engine builder and the objects around it, carries responses and indications out
 * through the two client callbacks, and runs the paths that stop the engine and end the process.
 * The engine reaches back into the manager through the hooks handed to the builder, so the manager
 * must outlive the builder. Termination has a fixed order: the store is flushed, the device
 * stopped and the vendor log prepared, and only then does exitWithReason end the process. That
 * order matters because the default exit runs no destructors, so nothing is saved afterwards.
 */
#include "orbitd/Sources/Daemon/OrbitdGnssDeviceManager.h"

#include <unistd.h>

#include <utility>

#include "orbitd/Sources/Daemon/GnssConvert.h"
#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPerformanceSummary.h"
#include "orbitd/Sources/Daemon/OrbitdPlatformInfo.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "orbitd/Sources/Daemon/OrbitdResourceWatcher.h"
#include "orbitd/Sources/Daemon/OrbitdResultWaiter.h"
#include "orbitd/Sources/Daemon/OrbitdStringify.h"
#include "orbitd/Sources/Daemon/OrbitdTime.h"
#include "orbitd/Sources/Daemon/VendorLogger.h"
#include "orbitd/Sources/HAL/Implementation/GnssHalGpioEmbedded.h"
#include "orbitd/Sources/HAL/Implementation/GnssHalPlatformNvStore.h"

using proto::orbitd::Indication;
using proto::orbitd::Request;

namespace {

// Fills only the three members that are called without a test. beforeExit may stay empty and is
// checked where it is used; serviceMakers goes to the engine builder as it is.
OrbitdGnssDeviceManager::Environment withDefaults(OrbitdGnssDeviceManager::Environment environment) {
  if (!environment.exitProcess) environment.exitProcess = [](int status) { ::_exit(status); };
  if (!environment.holdReceiverInReset) {
    environment.holdReceiverInReset = [] {
      // The pin object lives only for this call, and its pulse-mark callback is empty, so marks
      // that arrive meanwhile are dropped.
      GnssHal::GpioEmbedded gpio([](GnssHal::TimeTransferPulseMark) {});
      gpio.setResetLow();
    };
  }
  if (!environment.clearNvStoreFile) {
    environment.clearNvStoreFile = [] {
      // A store object of its own, so the clear does not need an engine to have been built.
      GnssHal::PlatformNvStore store;
      store.clearSessionStorage();
      store.clearPermanentStorage();
    };
  }
  return environment;
}

}  // namespace

OrbitdGnssDeviceManager::OrbitdGnssDeviceManager(ResponseCallback responseCallback,
                                                 IndicationCallback indicationCallback,
                                                 const platform::dispatch::Queue* deviceQueue, Environment environment)
    : fEnvironment(withDefaults(std::move(environment))),
      fVendorLogger(std::make_unique<VendorLogger>()),
      fDeviceQueue(deviceQueue),
      fClientManagerResponseCallback(std::move(responseCallback)),
      fClientManagerIndicationCallback(std::move(indicationCallback)) {
  takeOsTransaction();
  // The members are tested, not the parameters, which the initialiser list has already moved from.
  PLATFORM_ASSERT(orbitd::log::general(), fClientManagerIndicationCallback && fClientManagerResponseCallback);
  PLATFORM_ASSERT(orbitd::log::general(), fDeviceQueue != nullptr);
  fCreationTimeNs = orbitd::util::getContinuousTimeNs();
  // Stays null without the preference, so every use has to check the pointer first.
  if (OrbitdPreferences::instance()->vendorLogQA()) fResourceWatcher = std::make_unique<OrbitdResourceWatcher>();
  fPerformanceSummary = std::make_unique<OrbitdPerformanceSummary>();
  // Epochs from this handoff and from the engine's handlePvtm hook end in the same handler.
  fReportPvtmHandoff =
      std::make_unique<PvtmHandoff>(*fDeviceQueue, [this](PvtmHandoff::Epoch& epoch) { handlePvtm(epoch); });
  // Built last: the hooks can reach all the members set above, and the builder is given references
  // to the logger and the queue.
  fEngine = std::make_unique<OrbitdEngineBuilder>(*fVendorLogger, *fDeviceQueue, engineHooks(),
                                                  fEnvironment.serviceMakers);
}

// The stop needs the engine object and logs its state, so it has to come before the reset.
OrbitdGnssDeviceManager::~OrbitdGnssDeviceManager() {
  destroyDevice();
  fEngine.reset();  // deletes the engine object through its virtual destructor
}

// Each hook captures a bare this. That holds because fEngine, which keeps the hooks, is destroyed
// before the other members.
OrbitdEngineBuilder::Hooks OrbitdGnssDeviceManager::engineHooks() {
  OrbitdEngineBuilder::Hooks hooks;
  hooks.sendIndication = [this](Indication indication) { sendIndication(std::move(indication)); };
  hooks.sendExceptionIndication = [this](const ExceptionInfo& info) { sendExceptionIndication(info); };
  hooks.handleHardwareReset = [this](const ExceptionInfo& info) { handleHardwareReset(info); };
  hooks.exitWithReason = [this](const std::string& reason) { exitWithReason(reason); };
  hooks.destroyDevice = [this] { destroyDevice(); };
  hooks.handlePvtm = [this](PvtmHandoff::Epoch& epoch) { handlePvtm(epoch); };
  hooks.handleNmeaSentences = [this](std::vector<std::string>&& sentences) {
    handleNmeaSentences(std::move(sentences));
  };
  hooks.sendPowerMeasurementIndication = [this](std::unique_ptr<gnss::PwrMeasurement> measurement) {
    sendPowerMeasurementIndication(std::move(measurement));
  };
  hooks.updateReceiverClockConversion = [this] { updateReceiverClockConversion(); };
  return hooks;
}

bool OrbitdGnssDeviceManager::isQuilloFamily() const {
  return OrbitdPlatformInfo::isQuilloFamily(OrbitdPlatformInfo::instance()->hardware());
}

// Takes do not nest: after two takes, a single release gives the transaction up.
void OrbitdGnssDeviceManager::takeOsTransaction() {
  if (fOsTransaction) return;
  orbitd::log::general().notice("#gdm,takeOsTransaction");
  fOsTransaction.emplace("OrbitdActive");
}

void OrbitdGnssDeviceManager::releaseOsTransaction() {
  if (!fOsTransaction) return;
  orbitd::log::general().notice("#gdm,releaseOsTransaction");
  fOsTransaction->release();
  // Emptying the optional makes hasOsTransaction false and lets a later take create a new
  // transaction.
  fOsTransaction.reset();
}

void OrbitdGnssDeviceManager::sendResponse(Request::Type type, gnss::Result result) {
  const std::string typeName = orbitd::util::stringify(type);
  orbitd::log::general().debug("#gdm,sendResponse,%s,%s", typeName.c_str(), gnss::stringify(result).c_str());
  proto::orbitd::Response response;
  // Types and results outside their enumerations are logged and mapped:
  // a response always leaves.
  if (Request::Type_IsValid(type)) {
    response.set_request_type(type);
  } else {
    orbitd::log::general().error("#gdm,sendResponse,invalid request type,%{public}d", static_cast<int>(type));
    response.set_request_type(Request::PROTOBUF_DEFAULT);
  }
  response.set_result_code(gnss::Convert::toProtobuf(result));
  fClientManagerResponseCallback(std::move(response));
  // Gets the type as passed in, not the mapped one. The response itself has been moved from by
  // now.
  fPerformanceSummary->onResponse(type, result);
}

void OrbitdGnssDeviceManager::sendIndication(Indication&& indication) {
  const auto& log = orbitd::log::general();
  // The level is tested first so that the type's name is not built for a line that would be
  // dropped.
  if (log.enabled(platform::log::Level::Debug))
    log.debug("#gdm,sendIndication,%s", orbitd::util::stringify(indication.type()).c_str());
  // Must come before the callback, which receives the indication as an rvalue and may empty it.
  fPerformanceSummary->onIndication(indication);
  fClientManagerIndicationCallback(std::move(indication));
}

void OrbitdGnssDeviceManager::sendStatusIndication() {
  Indication indication;
  indication.set_type(Indication::STATUS);
  auto* status = indication.mutable_status();
  // Needs an engine object, an attempted build and a successful result. After destroyDevice the
  // object may still exist, but its status is kAborted, so this turns false.
  status->set_is_device_initialized(fEngine->device() != nullptr && fEngine->deviceCtrAttempted() &&
                                    fEngine->deviceCtrStatus() == gnss::kSuccess);
  // Counts the regular session alone; an emergency session does not make the device active here.
  status->set_is_device_active(fRegSession);
  const uint64_t now = orbitd::util::getContinuousTimeNs();
  // Without a build time the field stays unset; subtracting 0 would report the clock's own reading
  // as the uptime.
  if (fEngine->deviceBuildTimeNs() != 0) status->set_device_uptime(now - fEngine->deviceBuildTimeNs());
  if (fCreationTimeNs != 0) status->set_orbitd_uptime(now - fCreationTimeNs);
  sendIndication(std::move(indication));
}

void OrbitdGnssDeviceManager::handleClientConnection() {
  orbitd::log::general().debug("#gdm,handleClientConnection");
  sendStatusIndication();
}

// Can run twice in one process: the system's imminent-termination notice runs it and returns, and
// a later signal runs it again.
void OrbitdGnssDeviceManager::prepareForTermination(const std::string& reason, bool stopDevice) {
  orbitd::log::general().notice("#gdm,Preparing for termination,reason,%{public}s,stopDevice,%{public}d",
                                reason.c_str(), stopDevice ? 1 : 0);
  fTerminationPrepared = true;
  // Flushed before the stop, so the data is already out if the stop takes long. The pointer is
  // null when there is no store to flush.
  if (GnssHal::NvStorage* store = fEngine->nvStore()) {
    store->flushSession();
    store->flushPermanent();
  }
  if (stopDevice && fEngine->deviceCtrAttempted()) destroyDevice();
  fVendorLogger->prepareForTermination();
}

// Stops the sessions and marks the build as aborted; the engine object itself is not deleted here.
void OrbitdGnssDeviceManager::destroyDevice() {
  fDeviceDestroyed = true;
  orbitd::log::general().notice(
      "#gdm,destroyDevice,fDevice,%p,fDeviceCtrAttempted,%{public}d,fDeviceCtrStatus,%{public}s,regSession,%{public}"
      "d,emergSession,%{public}d,libHandle,%p",
      static_cast<void*>(fEngine->engineObject()), fEngine->deviceCtrAttempted() ? 1 : 0,
      gnss::stringify(fEngine->deviceCtrStatus()).c_str(), fRegSession ? 1 : 0, fEmergSession ? 1 : 0,
      fEngine->dynlibHandle());
  deviceStopBlocking();
  // Set after the log line above, which still shows the status the build ended with.
  fEngine->setDeviceCtrStatus(gnss::kAborted);
  fEngine->clearLtlInfoAnswer();
  // The store pointer stays: the engine object, which owns the store, lives
  // on until the process ends, and every later exit flushes it again.
  orbitd::log::general().notice("#gdm,destroyDevice,Immediate exit");
}

void OrbitdGnssDeviceManager::handleTerminationSignal() {
  orbitd::log::warning().notice("#gdm,handleTerminationSignal");
  prepareForTermination("handleTerminationSignal", true);
  exitWithReason("handleTerminationSignal");
}

void OrbitdGnssDeviceManager::handleClientCrash() {
  orbitd::log::warning().notice("#gdm,handleClientCrash");
  prepareForTermination("client crash", true);
  exitWithReason("client crash");
}

// Unlike the two handlers above, this returns and leaves the process running, with the engine
// stopped and fTerminationPrepared set.
void OrbitdGnssDeviceManager::handleTerminationImminentFromSystem() {
  orbitd::log::warning().notice("#gdm,handleTerminationImminentFromSystem");
  prepareForTermination("handleTerminationImminentFromSystem", true);
}

void OrbitdGnssDeviceManager::exitWithReason(const std::string& reason) {
  orbitd::log::warning().notice("#gdm,Exiting,reason,%{public}s", reason.c_str());
  if (fEnvironment.beforeExit) fEnvironment.beforeExit();
  // A parent process sees status 255, as only the low eight bits of -1 are kept.
  fEnvironment.exitProcess(-1);
  // An exitProcess that returns (tests) must not let the caller go on.
  for (;;) ::pause();
}

// Blocks the calling queue, so whatever fulfils the promise must not need that same queue. If the
// promise is destroyed without a value, get throws std::future_error.
gnss::Result OrbitdGnssDeviceManager::waitForResult(std::future<gnss::Result> future) {
  return future.get();
}
