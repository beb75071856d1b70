// Fault exits, hardware reset and the stop-completed timer.

#include <chrono>
#include <cmath>
#include <thread>

#include "orbitd/Sources/Daemon/GnssConvert.h"
#include "orbitd/Sources/Daemon/OrbitdDiagnosticReport.h"
#include "orbitd/Sources/Daemon/OrbitdGnssDeviceManager.h"
#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "orbitd/Sources/Daemon/OrbitdTime.h"
#include "orbitd/Sources/Daemon/VendorLogger.h"

using proto::orbitd::Indication;

// Turns faults into exception indications and, where needed, ends the process under a name derived
// from the fault. Hardware resets pass one gate that lets a single caller through and may first
// ask for a baseband reset. Two timers on the device queue lead to these exits: the stop timer
// judges fStopStatus a fixed time after a stop, and the PVTM watchdog judges whether a fix arrived
// within its period. An open session makes the stop timer stand down, so session flags must be
// raised before its handler is called.
void OrbitdGnssDeviceManager::sendExceptionIndication(const ExceptionInfo& info) {
  Indication indication;
  indication.set_type(Indication::EXCEPTION);
  indication.mutable_exception()->set_payload(info.payload);
  indication.mutable_exception()->set_type_integer(info.type);
  sendIndication(std::move(indication));
  if (!info.reportSubtype.empty())
    orbitd::util::triggerDiagnosticReport({"Exception", info.reportSubtype, "", true});
}

void OrbitdGnssDeviceManager::exitAfterException(const ExceptionInfo& info) {
  sendExceptionIndication(info);
  // The indication has only just been handed to sendIndication; the pause gives it time to go out
  // before teardown starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::string name = exceptionName(info);
  prepareForTermination(name, false);
  exitWithReason(name);
}

// Registers the fault once, then exits directly or after asking for a baseband reset. The calling
// thread sleeps through the waits, so on the device queue they hold up the work behind it.
void OrbitdGnssDeviceManager::handleHardwareReset(const ExceptionInfo& info) {
  const std::string name = exceptionName(info);
  auto alreadyRegistered = [&] {
    orbitd::log::warning().notice("#hwReset,ignoring since unresponsive already registered,%{public}d,%{public}s",
                                  info.type, name.c_str());
  };
  if (fUnresponsiveRegistered) {
    alreadyRegistered();
    return;
  }
  if (fEmergSession) {
    // Not remembered: a later fault outside the session still counts.
    orbitd::log::general().fault("#hwReset,ignoring during emergency session,%{public}d,%{public}s", info.type,
                                 name.c_str());
    return;
  }
  // The engine's thread and the device queue may both get here: only one
  // goes on.
  if (fUnresponsiveRegistered.exchange(true)) {
    alreadyRegistered();
    return;
  }
  const bool baseband = (info.type == ExceptionInfo::kExceptionOpenComm ||
                         info.type == ExceptionInfo::kExceptionVendorPanicHwStuck) &&
                        OrbitdPreferences::instance()->enableBasebandReset();
  // Without the baseband path the process ends here; the code below relies on exitAfterException
  // not returning. A watchdog fault takes this branch whatever the preference says.
  if (!baseband) {
    orbitd::log::general().fault("#hwReset,triggered,reason,%{public}d,%{public}s", info.type, name.c_str());
    exitAfterException(info);
  }
  orbitd::log::general().error("#hwReset,triggered,reason,%{public}d,%{public}s", info.type, name.c_str());
  if (info.type == ExceptionInfo::kExceptionVendorPanicHwStuck) {
    // Six rounds of 4 s (waited = 0, 4, 8, 12, 16, 20) make 24 s before the request. With the 12 s
    // after it, this type exits after about 36 s and kExceptionOpenComm after about 12 s.
    for (int waited = 0; waited < 24; waited += 4) {
      orbitd::log::general().notice("#bbReset,waitingBeforeAsk,%{public}d", waited);
      std::this_thread::sleep_for(std::chrono::seconds(4));
    }
  }
  Indication ask;
  ask.set_type(Indication::ASK_BASEBAND_RESET);
  sendIndication(std::move(ask));
  sendExceptionIndication(info);
  for (int waited = 0; waited < 12; waited += 4) {
    orbitd::log::general().notice("#bbReset,waitingAfterAsk,%{public}d", waited);
    std::this_thread::sleep_for(std::chrono::seconds(4));
  }
  prepareForTermination(name, false);
  exitWithReason(name);
}

void OrbitdGnssDeviceManager::createStopCompletedTimer() {
  // Set even when a timer is already pending, so that an earlier stop's result cannot pass for
  // this one's. A stop whose completion never comes keeps this value and counts as a failure.
  fStopStatus = gnss::kUnavailable;
  if (fStopCompletedTimer) return;
  const uint64_t periodNs = (OrbitdPreferences::instance()->bigPowerSwitch() ? 12 : 2) * 1'000'000'000ull;
  fStopCompletedTimer = std::make_unique<platform::dispatch::Timer>(*fDeviceQueue, [this] { handleStopCompletedTimer(); });
  // One shot, as the handler cancels the timer on its first run. With the 2 s period, a success
  // stored after 0.5 s is reported at 2 s; a completion after 3 s is too late, and the process
  // exits with kUnavailable.
  fStopCompletedTimer->setTimer(platform::dispatch::fromNow(periodNs), 0, 500'000'000ull);
  fStopCompletedTimer->resume();
}

void OrbitdGnssDeviceManager::handleStopCompletedTimer() {
  if (fStopCompletedTimer) {
    fStopCompletedTimer->cancel();
    // The handler may be running from this timer: keep the object alive
    // until the queue is done with it.
    auto* expired = fStopCompletedTimer.release();
    fDeviceQueue->async([expired] { delete expired; });
  }
  // The overlap returns come before STOP_COMPLETED and before the transaction is released: the
  // activity still running needs the transaction.
  if (fRegSession) {
    orbitd::log::general().notice("#gdm,stopTimer,detected overlap with regular session");
    return;
  }
  if (fEmergSession) {
    orbitd::log::general().notice("#gdm,stopTimer,detected overlap with emergency session");
    return;
  }
  if (fEmergPositionActive) {
    orbitd::log::general().notice("#gdm,stopTimer,detected overlap with emergency pos report");
    return;
  }
  const bool bigPowerSwitch = OrbitdPreferences::instance()->bigPowerSwitch();
  // Done before STOP_COMPLETED goes out, so whoever gets that message finds the reset already
  // requested.
  if (bigPowerSwitch) fEnvironment.holdReceiverInReset();
  const gnss::Result status = fStopStatus;
  Indication indication;
  indication.set_type(Indication::STOP_COMPLETED);
  indication.set_stop_status(gnss::Convert::toProtobuf(status));
  sendIndication(std::move(indication));
  fVendorLogger->notifyStop();
  if (status == gnss::kSuccess) {
    orbitd::log::general().notice("#gdm,stopTimer,success");
    releaseOsTransaction();
    if (bigPowerSwitch) {
      prepareForTermination("#bps", true);
      exitWithReason("#bps");
    }
    return;
  }
  orbitd::log::general().fault("#gdm,stopTimer,failure,%{public}d", static_cast<int>(status));
  exitAfterException({ExceptionInfo::kExceptionStop, static_cast<int32_t>(status), "", "stopCompletedFailure"});
}

void OrbitdGnssDeviceManager::createPvtmWatchdogTimer() {
  if (fPvtmWatchdogTimer) {
    orbitd::log::general().error("Nested pvtm watchdog");
    return;
  }
  // A fix from before this watchdog must not count for its first period.
  fPvtmWatchdogKicked = false;
  const int32_t period = OrbitdPreferences::instance()->getPvtmTimeOut();
  fPvtmWatchdogTimer =
      std::make_unique<platform::dispatch::Timer>(*fDeviceQueue, [this, period] { handlePvtmWatchdog(period); });
  PLATFORM_ASSERT(orbitd::log::general(), fPvtmWatchdogTimer != nullptr);
  const uint64_t periodNs = static_cast<uint64_t>(period) * 1'000'000'000ull;
  fPvtmWatchdogTimer->setTimer(platform::dispatch::fromNow(periodNs), periodNs, 5'000'000'000ull);
  fPvtmWatchdogLastTick = static_cast<double>(orbitd::util::getContinuousTimeNs()) * 1e-9;
  fPvtmWatchdogTimer->resume();
}

void OrbitdGnssDeviceManager::cancelPvtmWatchdogTimer() {
  if (!fPvtmWatchdogTimer) return;
  fPvtmWatchdogTimer->cancel();
  fPvtmWatchdogTimer.reset();
}

void OrbitdGnssDeviceManager::handlePvtmWatchdog(int32_t periodSeconds) {
  const double now = static_cast<double>(orbitd::util::getContinuousTimeNs()) * 1e-9;
  const double interval = now - fPvtmWatchdogLastTick;
  orbitd::log::general().notice("#gdm,pvtWatchdog,isKicked,%{public}d,actualInterval,%{public}.3f",
                                fPvtmWatchdogKicked ? 1 : 0, interval);
  // With a 60 s period, ticks after 58 to 62 s are judged: one at 60.5 s without a fix triggers
  // the reset, one at 75 s is skipped.
  if (std::fabs(interval - periodSeconds) > 2.0) {
    // Too early or too late (the device slept, or the queue was busy): the
    // tick proves nothing.
    orbitd::log::warning().notice("#gdm,pvtWatchdog,ignoring due to timer interval discrepancy");
  } else if (!fPvtmWatchdogKicked) {
    orbitd::log::general().error("#gdm,pvtWatchdog,triggered");
    handleHardwareReset({ExceptionInfo::kPvtmWatchdog, 6, "", "PvtmWatchDogTimeout"});
  }
  // Also reached after a skipped tick and after a reset ignored during an emergency session, so
  // the next period is judged afresh.
  fPvtmWatchdogKicked = false;
  fPvtmWatchdogLastTick = now;
}
