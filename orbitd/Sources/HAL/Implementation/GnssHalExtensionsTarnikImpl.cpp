/*
 * Supplies the engine with thresholds, a platform code and storage names derived from hardware
 * number and preferences, and forwards recovery statistics and CNTIN switching to functions given
 * at construction. The CNTIN path runs in both directions: enabling hands out an answer function,
 * and each status that arrives through it goes to whichever callback is registered at that moment.
 * The callback sits in a separately owned state block, so answers do not depend on this object
 * still existing.
 */
#include "orbitd/Sources/HAL/Implementation/GnssHalExtensionsTarnikImpl.h"

#include <utility>

#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPlatformInfo.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "orbitd/Sources/Daemon/OrbitdTime.h"
#include "platform/root/Root.h"

namespace GnssHal {

ExtensionsTarnikImpl::ExtensionsTarnikImpl(RecoveryStatisticsFunction recoveryStatistics,
                                           CntinEnableFunction cntinEnable, CntinDisableFunction cntinDisable,
                                           const OrbitdPlatformInfo* platform, const OrbitdPreferences* preferences)
    : fRecoveryStatistics(std::move(recoveryStatistics)),
      fCntinEnable(std::move(cntinEnable)),
      fCntinDisable(std::move(cntinDisable)),
      fPlatform(platform),
      fPreferences(preferences) {}

const OrbitdPlatformInfo& ExtensionsTarnikImpl::platformInfo() const {
  return fPlatform ? *fPlatform : *OrbitdPlatformInfo::instance();
}

const OrbitdPreferences& ExtensionsTarnikImpl::preferences() const {
  return fPreferences ? *fPreferences : *OrbitdPreferences::instance();
}

int ExtensionsTarnikImpl::getGpsWeekFromBuildDate() const { return orbitd::util::getGpsWeekFromBuildDate(); }

// The threshold is chosen by hardware number: 16 falls in 15 to 18 and gives 24.0, while 19 gives
// 22.0. Numbers outside the listed ranges, 3 among them, log an error and give -1.0, which callers
// must not take for a real threshold.
double ExtensionsTarnikImpl::getGpsCrossCorrelationMinThreshold_dBHz() const {
  const auto& log = orbitd::log::general();
  const int32_t hardware = platformInfo().hardware();
  double threshold;
  if (hardware == 1 || hardware == 2 || (hardware >= 4 && hardware <= 14)) {
    threshold = 18.0;
  } else if (hardware >= 15 && hardware <= 18) {
    threshold = 24.0;
  } else if (hardware == 19) {
    threshold = 22.0;
  } else {
    log.error("HalExtensions,Unexpected hardware,%{public}d", hardware);
    threshold = -1.0;
  }
  log.debug("HalExtensions,getGpsCrossCorrelationMinThreshold_dBHz,%f", threshold);
  return threshold;
}

double ExtensionsTarnikImpl::getGpsCrossCorrelationMaxThreshold_dBHz() const {
  const double threshold = 36.0;
  orbitd::log::general().debug("HalExtensions,getGpsCrossCorrelationMaxThreshold_dBHz,%f", threshold);
  return threshold;
}

void ExtensionsTarnikImpl::submitSoftwareRecoveryStatistics(RecoveryStatistics const& statistics) {
  if (fRecoveryStatistics) fRecoveryStatistics(statistics);
}

// Both conditions must hold, family and phone. The enable and disable calls below do not consult
// this result.
bool ExtensionsTarnikImpl::isCntinAvailable() const {
  const OrbitdPlatformInfo& platform = platformInfo();
  return platform.isTarnikFamily() && platform.isPhone();
}

void ExtensionsTarnikImpl::setCntinEnable() const {
  orbitd::log::general().info("#cntin,setCntinEnable");
  if (!fCntinEnable) return;
  // The lambda captures the shared state rather than this, so an answer arriving after destruction
  // touches no freed member.
  fCntinEnable([state = fCntinState](CntinStatus status) {
    std::function<void(CntinStatus)> callback;
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      // Copying under the lock and calling after its release lets the callback register a
      // replacement without deadlocking. It also means a callback replaced just after the copy can
      // still run once more.
      callback = state->statusCallback;
    }
    orbitd::log::general().info("#cntin,status,%{public}d,hasHandler,%{public}d", static_cast<int>(status),
                                callback ? 1 : 0);
    if (callback) callback(status);
  });
}

void ExtensionsTarnikImpl::setCntinDisable() const {
  orbitd::log::general().info("#cntin,setCntinDisable");
  if (fCntinDisable) fCntinDisable();
}

void ExtensionsTarnikImpl::setCntinStatusCb(std::function<void(CntinStatus)> callback) {
  orbitd::log::warning().notice("#cntin,setCntinStatusCb");
  // Declared before the lock guard so that it is destroyed after the mutex is released; whatever
  // the previous callback captured is then torn down outside the lock.
  std::function<void(CntinStatus)> old;
  std::lock_guard<std::mutex> lock(fCntinState->mutex);
  old = std::exchange(fCntinState->statusCallback, std::move(callback));
}

std::unique_ptr<std::string> ExtensionsTarnikImpl::bundleName() const {
  return std::make_unique<std::string>(preferences().bundleName());
}

std::unique_ptr<std::string> ExtensionsTarnikImpl::nvStorePath() const {
  // A system path: the engine's data lives under the system root.
  return std::make_unique<std::string>(platform::rootPath(preferences().nvStorePath()).string());
}

// The groups are tried in order and give 1, 2 or 3; 0 is returned only when none matches, after a
// fault is logged.
int ExtensionsTarnikImpl::platform() const {
  const int32_t hardware = platformInfo().hardware();
  if (OrbitdPlatformInfo::isTarnik2Group(hardware)) return 1;
  if (OrbitdPlatformInfo::isTarnik36Group(hardware)) return 2;
  if (OrbitdPlatformInfo::isTarnik6Group(hardware)) return 3;
  orbitd::log::general().fault("UnknownPlatformExtensionTarnik");
  return 0;
}

std::unique_ptr<std::string> ExtensionsTarnikImpl::factoryTestXml() const {
  return fFactoryTestXml ? fFactoryTestXml() : nullptr;
}

std::unique_ptr<std::string> ExtensionsTarnikImpl::factoryTestJob() const {
  return fFactoryTestJob ? fFactoryTestJob() : nullptr;
}

}  // namespace GnssHal
