// Request dispatch: the order of the checks, the types handled before the
// engine check and the table of types handled with an engine.

#include <chrono>
#include <thread>

#include "orbitd/Sources/Daemon/OrbitdGnssDeviceManager.h"
#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "orbitd/Sources/Daemon/OrbitdStringify.h"
#include "orbitd/Sources/Daemon/ProtobufUtil.h"

using proto::orbitd::Request;

namespace {

bool isExcludedFromOnDemandBuild(Request::Type type) {
  switch (type) {
    case Request::STOP:
    case Request::INJECT_ASSISTANCE_POSITION:
    case Request::INJECT_ASSISTANCE_TIME:
    case Request::INJECT_ASSISTANCE_FILE:
    case Request::INJECT_RTI_FILE:
    case Request::SET_ASSISTANCE_MOTION_ACTIVITY_CONTEXT:
    case Request::PING:
    case Request::BUILD_DEVICE:
      return true;
    default:
      return false;
  }
}

}  // namespace

void OrbitdGnssDeviceManager::handleRequest(const std::unique_ptr<Request>& requestPtr, uint64_t timeNs) {
  if (!requestPtr) orbitd::log::general().fault("null requestPtr");
  PLATFORM_ASSERT(orbitd::log::general(), requestPtr != nullptr);
  const Request& request = *requestPtr;

  if (!request.has_type()) {
    orbitd::log::general().error("#gdm,Missing request type");
    sendResponse(Request::PROTOBUF_DEFAULT, gnss::kInvalidArgument);
    return;
  }
  const Request::Type type = request.type();
  // A value the schema does not list arrives as an unknown field (so as a
  // missing type); this catches one set in a message built in process.
  if (!Request::Type_IsValid(type)) {
    orbitd::log::general().error("#gdm,Invalid request type,%{public}d", static_cast<int>(type));
    sendResponse(type, gnss::kInvalidArgument);
    return;
  }

  if (orbitd::log::general().enabled(platform::log::Level::Debug))
    orbitd::log::general().debug("#gdm,receivedRequest,%s", orbitd::util::stringify(type).c_str());
  const Completion respond = [this, type](gnss::Result result) { sendResponse(type, result); };

  if (handleRequestWithoutDevice(request, respond)) return;

  // After the preparation for termination the engine stays stopped; no
  // request may start it again (PING needs no engine).
  if (fTerminationPrepared && type != Request::PING) {
    orbitd::log::general().error("#gdm,Stopped for termination,Cannot handle request,%{public}s",
                                 orbitd::util::stringify(type).c_str());
    respond(gnss::kAborted);
    return;
  }

  // The preference is read only where its value decides something, so a
  // request with an engine (or excluded from the build) reads no file.
  const auto bigPowerSwitch = [] { return OrbitdPreferences::instance()->bigPowerSwitch(); };
  if (fEngine->device() == nullptr && fBuildDeviceReceived && !isExcludedFromOnDemandBuild(type) && bigPowerSwitch()) {
    orbitd::log::general().notice("#gdm,#bps,createDevice init,%{public}s", orbitd::util::stringify(type).c_str());
    takeOsTransaction();
    createDevice();
    releaseOsTransaction();
    if (fEngine->deviceCtrStatus() != gnss::kSuccess) {
      orbitd::log::general().error("#gdm,#bps,createDevice failure,%d", static_cast<int>(fEngine->deviceCtrStatus()));
      respond(fEngine->deviceCtrStatus());
      return;
    }
    orbitd::log::general().notice("#gdm,#bps,createDevice success");
    createStopCompletedTimer();
  }

  if (fEngine->device() == nullptr) {
    if (type == Request::STOP && bigPowerSwitch()) {
      orbitd::log::general().notice("#gdm,#bps,Ignore and ack stop when device held in reset");
      respond(gnss::kSuccess);
      return;
    }
    orbitd::log::general().error("#gdm,Device not initialized,Cannot handle request,%{public}s",
                                 orbitd::util::stringify(type).c_str());
    respond(gnss::kUnavailable);
    return;
  }

  handleRequestWithDevice(request, timeNs, respond);
  onRequestHandled(request);
}

bool OrbitdGnssDeviceManager::handleRequestWithoutDevice(const Request& request, const Completion& respond) {
  switch (request.type()) {
    case Request::INJECT_LTL_INFO:
      handleLtlInfo(request, respond);
      onRequestHandled(request);
      return true;
    case Request::BUILD_DEVICE:
      handleBuildDevice(respond);
      return true;
    case Request::TERMINATION_IMMINENT:
      prepareForTermination(request.termination_imminent().reason(), true);
      respond(gnss::kSuccess);
      return true;
    case Request::EXIT:
      handleExit(request, respond);
    case Request::FORCE_CLEAR_ALL_NV:
      handleForceClearAllNv();
    default:
      return false;
  }
}

void OrbitdGnssDeviceManager::handleBuildDevice(const Completion& respond) {
  fBuildDeviceReceived = true;
  // A build already attempted is answered before the destroyed state is
  // checked: a client that retries after a failed build (whose failure path
  // destroyed the device) gets the repeated-build exit, not an assertion.
  if (fEngine->deviceCtrAttempted()) {
    const gnss::Result status = fEngine->deviceCtrStatus();
    orbitd::log::general().error("#gdm,Multiple BUILD_DEVICE,already attempted with status,%{public}s",
                                 gnss::stringify(status).c_str());
    exitAfterException({ExceptionInfo::kMultipleBuild, static_cast<int32_t>(status), "Multiple BUILD_DEVICE", ""});
  }
  if (fTerminationPrepared) {
    orbitd::log::general().error("#gdm,Stopped for termination,Cannot handle request,BUILD_DEVICE");
    releaseOsTransaction();
    respond(gnss::kAborted);
    return;
  }
  if (fDeviceDestroyed) orbitd::log::general().fault("#gdm,Device has been destroyed");
  PLATFORM_ASSERT(orbitd::log::general(), !fDeviceDestroyed);
  gnss::Result result;
  if (OrbitdPreferences::instance()->bigPowerSwitch()) {
    orbitd::log::general().notice("#gdm,#bps,ignore BUILD_DEVICE");
    fEnvironment.holdReceiverInReset();
    result = gnss::kSuccess;
  } else {
    createDevice();
    result = fEngine->deviceCtrStatus();
  }
  releaseOsTransaction();
  respond(result);
}

void OrbitdGnssDeviceManager::createDevice() { fEngine->createDevice(); }

void OrbitdGnssDeviceManager::handleLtlInfo(const Request& request, const Completion& respond) {
  if (!request.has_inject_ltl_info()) {
    respond(gnss::kInvalidArgument);
    return;
  }
  OrbitdEngineBuilder::LtlInfoAnswer answer = fEngine->takeLtlInfoAnswer();
  if (!answer) {
    orbitd::log::general().notice("#gdm,#ltl,null callback");
    respond(gnss::kDropped);
    return;
  }
  if (!fRegSession && !fEmergSession && !fEmergPositionActive) onLtlInfoWithoutSession();
  GnssHal::ExtensionsQuillo::LtlInfo info;
  ProtobufUtil::fromProtobuf(request.inject_ltl_info(), info);
  orbitd::log::general().notice("#gdm,#ltl,success,%{public}d,code,%{public}d,type,%{public}d", info.success ? 1 : 0,
                                static_cast<int>(info.error_code), static_cast<int>(info.info_type));
  answer(info);
  respond(gnss::kSuccess);
}

void OrbitdGnssDeviceManager::handleExit(const Request& request, const Completion& respond) {
  const std::string reason = request.exit_message().reason();
  orbitd::log::general().error("#gdm,EXIT request via Zyphlink");
  prepareForTermination(reason, true);
  respond(gnss::kSuccess);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  orbitd::log::general().notice("#gdm,Completed exit preparations");
  exitWithReason(reason);
}

void OrbitdGnssDeviceManager::handleForceClearAllNv() {
  orbitd::log::general().notice("#gdm,hard clear start");
  prepareForTermination("hard clear", true);
  fEnvironment.clearNvStoreFile();
  orbitd::log::general().notice("#gdm,hard clear done");
  exitWithReason("hard clear");
}

void OrbitdGnssDeviceManager::handleCntinStatusUpdate(const Request& request, const Completion& respond) {
  if (!request.has_cntin_status_update()) {
    respond(gnss::kInvalidArgument);
    return;
  }
  const GnssHal::ExtensionsTarnik::CntinStatus status =
      ProtobufUtil::fromProtobuf(request.cntin_status_update().status());
  orbitd::log::general().notice("#gdm,#cntin,status update,%{public}d", static_cast<int>(status));
  if (OrbitdEngineBuilder::CntinStatusAnswer answer = fEngine->cntinStatusAnswer()) {
    answer(status);
  } else {
    orbitd::log::warning().notice("#gdm,#cntin,no callback to send update");
  }
  respond(gnss::kSuccess);
}

void OrbitdGnssDeviceManager::handleRequestWithDevice(const Request& request, uint64_t timeNs,
                                                      const Completion& respond) {
  gnss::Device& device = *fEngine->device();
  const Request::Type type = request.type();
  switch (type) {
    case Request::START:
      handleStart(request, respond);
      return;
    case Request::STOP:
      handleStop(respond);
      return;
    case Request::START_EMERGENCY_PREEMPTIVE_SESSION:
      handleStartEmergencyPreemptiveSession(request, respond);
      return;
    case Request::STOP_EMERGENCY_PREEMPTIVE_SESSION:
      handleStopEmergencyPreemptiveSession(respond);
      return;
    case Request::RESET:
      device.reset(respond);
      return;
    case Request::CLEAR:
      device.clear(respond);
      return;
    case Request::CNTIN_STATUS_UPDATE:
      handleCntinStatusUpdate(request, respond);
      return;
    case Request::PING:
      respond(gnss::kSuccess);
      sendStatusIndication();
      return;
    case Request::INJECT_SVID_BLOCKLIST:
      respond(gnss::kInvalidArgument);
      return;
    default:
      break;
  }
  if (handleAssistanceRequest(request, timeNs, respond)) return;
  if (handleEmergencyRequest(request, timeNs, respond)) return;
  if (handleReportRequest(request, respond)) return;
  // SET_ASSISTANCE_PRESSURE, the report registrations the daemon makes
  // itself at build, and any listed type without handling.
  orbitd::log::warning().notice("#gdm,Unexpected request type,%{public}d", static_cast<int>(type));
  respond(gnss::kInvalidArgument);
}
