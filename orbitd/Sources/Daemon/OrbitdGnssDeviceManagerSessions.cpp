// Regular and emergency-preemptive sessions: start and stop requests, their
// engine callbacks and the blocking stop of destroyDevice. Requests on the
// device queue; accept callbacks on the engine's threads (they touch only
// atomics and the send path, and hand the transaction to the device queue).

#include "orbitd/Sources/Daemon/GnssConvert.h"
#include "orbitd/Sources/Daemon/OrbitdGnssDeviceManager.h"
#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPlatformInfo.h"
#include "orbitd/Sources/Daemon/OrbitdResourceWatcher.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "orbitd/Sources/Daemon/OrbitdTime.h"
#include "orbitd/Sources/Daemon/VendorLogger.h"

using proto::orbitd::Indication;
using proto::orbitd::Request;

namespace {

// Opens and closes regular and emergency sessions on the engine, with one flag per kind that is up
// while the session counts as open. A start takes the OS transaction, raises its flag and retires
// a pending stop timer before calling the engine. A stop lowers the flag, notes the time and arms
// that timer, which later reports the outcome and releases the transaction. Engine callbacks
// answer the request directly and queue timer and transaction work. The blocking stop arms no
// timer and waits for the completion itself.
uint64_t decodeStartContext(const Request& request) {
  const bool tarnik = OrbitdPlatformInfo::isTarnikFamily(OrbitdPlatformInfo::instance()->hardware());
  // Only this hardware family can switch the filter on; elsewhere the request's setting is ignored
  // and the value stays 0.
  const bool lte = tarnik && request.has_start_context() && request.start_context().enable_lte_band13_filter();
  const uint64_t value = lte ? 1 : 0;
  orbitd::log::general().notice("#gdm,decodeStartContext,#startContext,0x%{public}lluX,lte,%{public}d,blanking,%{"
                                "public}d,band,%{public}d",
                                static_cast<unsigned long long>(value), lte ? 1 : 0, 0, 0);
  return value;
}

double continuousSeconds() { return orbitd::util::getContinuousTimeNs() * 1e-9; }

}  // namespace

void OrbitdGnssDeviceManager::handleStart(const Request& request, const Completion& respond) {
  orbitd::log::general().notice("#gdm,start,initiated");
  if (fRegSession) {
    orbitd::log::warning().notice("#gdm,Device was already started");
    respond(gnss::kSuccess);
    return;
  }
  takeOsTransaction();
  // Must be raised before handleStopCompletedTimer is called below. With no flag up, that handler
  // would judge the old stop, and a status still at kUnavailable would end the process.
  fRegSession = true;
  // Tells sessions apart in late callbacks. After START (1), STOP and START (2) the flag is up
  // again, so only the number shows that the acceptance of session 1 is stale.
  const uint64_t generation = ++fRegSessionGeneration;
  if (fStopCompletedTimer) {
    orbitd::log::general().notice("#gdm,start,Overlap with previous stop timer");
    handleStopCompletedTimer();
    fStopStatus = gnss::kUnavailable;
  }
  fVendorLogger->notifyStart();
  OrbitdPreferences::instance()->dumpSettingsToLog();
  // Done before the engine starts, so that this session's fixes are not converted with clock data
  // from an earlier one.
  fReceiverClockConversion.reset();
  fEngine->device()->start(
      decodeStartContext(request),
      [this, respond, generation](gnss::Result result) {
        if (result == gnss::kSuccess) {
          orbitd::log::general().notice("#gdm,start,onAccepted success");
          // The watchdog belongs to the device queue. A STOP (or a blocking
          // stop) handled before this acceptance has ended the session:
          // start nothing then, or the watchdog would end a daemon that has
          // no session to watch (and the watcher would outlive the stop).
          fDeviceQueue->async([this, generation] {
            if (!fRegSession || generation != fRegSessionGeneration) return;
            if (fResourceWatcher) fResourceWatcher->start();
            createPvtmWatchdogTimer();
          });
        } else {
          orbitd::log::general().error("#gdm,start,onAccepted failure,%{public}d", static_cast<int>(result));
          // Lowered before respond is called, so a START sent in answer to the failure is not
          // taken for one already running.
          fRegSession = false;
          fDeviceQueue->async([this] { releaseOsTransaction(); });
        }
        respond(result);
      },
      [this](gnss::Result result) {
        // A failed completion is reported but neither lowers fRegSession nor ends the process.
        // START_COMPLETED follows in both cases, with the converted result.
        if (result != gnss::kSuccess) {
          orbitd::log::general().fault("#gdm,start,onCompleted failure,%{public}d", static_cast<int>(result));
          sendExceptionIndication(
              {ExceptionInfo::kExceptionStart, static_cast<int32_t>(result), "startCompletedFailure", ""});
        } else {
          orbitd::log::general().notice("#gdm,start,onCompleted success");
        }
        Indication indication;
        indication.set_type(Indication::START_COMPLETED);
        indication.set_start_status(gnss::Convert::toProtobuf(result));
        sendIndication(std::move(indication));
      });
}

void OrbitdGnssDeviceManager::handleStop(const Completion& respond) {
  orbitd::log::general().notice("#gdm,stop,initiated");
  if (!fRegSession) {
    orbitd::log::warning().notice("#gdm,Device was already stopped");
    // A repeated STOP succeeds without reaching the engine or arming a timer.
    respond(gnss::kSuccess);
    return;
  }
  // Lowered first, so an acceptance task still waiting in the queue finds the session closed and
  // starts no watchdog.
  fRegSession = false;
  // monitorOutsideActivity measures late engine output from this moment.
  fLastStopTime = continuousSeconds();
  // Left running, the watchdog would take the silence after the stop for a fault and end the
  // process.
  cancelPvtmWatchdogTimer();
  createStopCompletedTimer();
  fEngine->device()->stop(
      [respond](gnss::Result result) {
        if (result == gnss::kSuccess)
          orbitd::log::general().notice("#gdm,stop,onAccepted success");
        else
          orbitd::log::general().error("#gdm,stop,onAccepted failure,%{public}d", static_cast<int>(result));
        respond(result);
      },
      [this](gnss::Result result) {
        fDeviceQueue->async([this, result] {
          if (result == gnss::kSuccess)
            orbitd::log::general().notice("#gdm,stop,onCompleted success");
          else
            orbitd::log::general().error("#gdm,stop,onCompleted failure,%{public}d", static_cast<int>(result));
          // Only stored here; the stop timer reads it when it expires. A result that arrives later
          // no longer changes the verdict on this stop.
          fStopStatus = result;
          if (fResourceWatcher) fResourceWatcher->stop();
          // The session's engine log is readable from here on, whatever ends
          // the process later.
          fVendorLogger->flushAsync();
        });
      });
}

void OrbitdGnssDeviceManager::handleStartEmergencyPreemptiveSession(const Request& request,
                                                                    const Completion& respond) {
  orbitd::log::general().notice("#gdm,startEmerg,initiated");
  if (fEmergSession) {
    orbitd::log::general().error("#gdm,#nilr,Already in Emergency Mode");
    // Unlike a second regular START, which succeeds, a second emergency start is refused.
    respond(gnss::kDropped);
    return;
  }
  takeOsTransaction();
  // As in handleStart, the flag has to be up before a pending stop timer is retired, or the old
  // stop would be judged as if nothing were running.
  fEmergSession = true;
  if (fStopCompletedTimer) {
    orbitd::log::general().notice("#gdm,#nilr_start,Overlap with previous stop timer");
    handleStopCompletedTimer();
    fStopStatus = gnss::kUnavailable;
  }
  fEngine->device()->startEmergencyPreemptiveSession(
      decodeStartContext(request),
      [this, respond](gnss::Result result) {
        if (result == gnss::kSuccess) {
          orbitd::log::general().notice("#gdm,#nilr,Enter Emergency Mode");
          // Told only once the engine has accepted, whereas a regular start tells the logger
          // before calling the engine.
          fVendorLogger->notifyStart();
        } else {
          orbitd::log::general().error("#gdm,#nilr,Failed to Enter Emergency Mode,%{public}d",
                                       static_cast<int>(result));
          fEmergSession = false;
          fDeviceQueue->async([this] { releaseOsTransaction(); });
        }
        respond(result);
      },
      [](gnss::Result result) {
        if (result == gnss::kSuccess)
          orbitd::log::general().notice("#gdm,#nilr_start,onCompleted success");
        else
          orbitd::log::general().error("#gdm,#nilr_start,onCompleted failure,%{public}d", static_cast<int>(result));
      });
}

void OrbitdGnssDeviceManager::handleStopEmergencyPreemptiveSession(const Completion& respond) {
  orbitd::log::general().notice("#gdm,#nilr_stop,initiated");
  if (!fEmergSession) {
    orbitd::log::warning().notice("#gdm,#nilr_stop,Device was already stopped");
    respond(gnss::kSuccess);
    return;
  }
  fEmergSession = false;
  fLastStopTime = continuousSeconds();
  // The PVTM watchdog is left alone, since a regular session may still be open. In that case the
  // timer ends in its overlap branch and sends no STOP_COMPLETED.
  createStopCompletedTimer();
  fEngine->device()->stopEmergencyPreemptiveSession(
      [respond](gnss::Result result) {
        if (result == gnss::kSuccess)
          orbitd::log::general().notice("#gdm,#nilr,Exit Emergency Mode success");
        else
          orbitd::log::general().error("#gdm,#nilr,Exit Emergency Mode failure,%{public}d", static_cast<int>(result));
        respond(result);
      },
      [this](gnss::Result result) {
        fDeviceQueue->async([this, result] {
          if (result == gnss::kSuccess)
            orbitd::log::general().notice("#gdm,#nilr_stop,onCompleted success");
          else
            orbitd::log::general().error("#gdm,#nilr_stop,onCompleted failure,%{public}d", static_cast<int>(result));
          fStopStatus = result;
          fVendorLogger->flushAsync();
        });
      });
}

// Ends the regular session first and waits for its completion before turning to the emergency one.
// No stop timer is armed, so this path sends no STOP_COMPLETED and does not release the OS
// transaction itself.
void OrbitdGnssDeviceManager::deviceStopBlocking() {
  if (!fRegSession && !fEmergSession && !fEmergPositionActive) return;
  orbitd::log::warning().notice("#gdm,destroyDevice,In session,regSession,%{public}d,emergSession,%{public}d",
                                fRegSession ? 1 : 0, fEmergSession ? 1 : 0);
  orbitd::log::general().notice("#gdm,stopBlocking,initiated");
  // The engine object, also one whose build failed, is the one whose
  // sessions run.
  gnss::Device* device = fEngine->engineObject();
  if (device && fRegSession) {
    fRegSession = false;
    cancelPvtmWatchdogTimer();
    fLastStopTime = continuousSeconds();
    // Shared with the callback, which then still has a live promise if it runs after this block
    // has been left.
    auto promise = std::make_shared<std::promise<gnss::Result>>();
    // Setting a promise twice throws, so a second completion has to be swallowed.
    auto once = std::make_shared<std::once_flag>();
    device->stop(
        [](gnss::Result result) {
          orbitd::log::general().notice("#gdm,stopBlocking,reg,onAccepted,%{public}d", static_cast<int>(result));
        },
        [promise, once](gnss::Result result) { std::call_once(*once, [&] { promise->set_value(result); }); });
    // The completion sets the promise on its own thread. Sent through the device queue instead, it
    // could never run while this wait blocks that queue.
    const gnss::Result result = waitForResult(promise->get_future());
    orbitd::log::general().notice("#gdm,stopBlocking,reg,onCompleted,%{public}d", static_cast<int>(result));
  }
  if (device && fEmergSession) {
    // Same steps as for the regular session, except that no watchdog belongs to this kind.
    fEmergSession = false;
    fLastStopTime = continuousSeconds();
    auto promise = std::make_shared<std::promise<gnss::Result>>();
    auto once = std::make_shared<std::once_flag>();
    device->stopEmergencyPreemptiveSession(
        [](gnss::Result result) {
          orbitd::log::general().notice("#gdm,stopBlocking,emerg,onAccepted,%{public}d", static_cast<int>(result));
        },
        [promise, once](gnss::Result result) { std::call_once(*once, [&] { promise->set_value(result); }); });
    const gnss::Result result = waitForResult(promise->get_future());
    orbitd::log::general().notice("#gdm,stopBlocking,emerg,onCompleted,%{public}d", static_cast<int>(result));
  }
}
