/*
 * Answers the engine's queries from preferences, hardware number and fixed values, and hands LTL
 * requests and baseband resets to functions supplied at construction. Preferences and platform
 * identity are looked up again on each call, so nothing read from them is cached here.
 */
#include "orbitd/Sources/HAL/Implementation/GnssHalExtensionsQuilloImpl.h"

#include <utility>

#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPlatformInfo.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "orbitd/Sources/Daemon/OrbitdTime.h"

namespace GnssHal {

ExtensionsQuilloImpl::ExtensionsQuilloImpl(LtlRequestFunction ltlRequest, BasebandResetFunction basebandReset,
                                           const OrbitdPlatformInfo* platform, const OrbitdPreferences* preferences)
    : fLtlRequest(std::move(ltlRequest)),
      fBasebandReset(std::move(basebandReset)),
      fPlatform(platform),
      fPreferences(preferences) {}

// The fallback to the process-wide instance happens at call time, so a null pointer given at
// construction costs nothing until a method needs the platform.
const OrbitdPlatformInfo& ExtensionsQuilloImpl::platformInfo() const {
  return fPlatform ? *fPlatform : *OrbitdPlatformInfo::instance();
}

const OrbitdPreferences& ExtensionsQuilloImpl::preferences() const {
  return fPreferences ? *fPreferences : *OrbitdPreferences::instance();
}

int ExtensionsQuilloImpl::getGpsWeekFromBuildDate() const { return orbitd::util::getGpsWeekFromBuildDate(); }

// With no request function set, the answer callback is dropped without being called, so a caller
// must not block waiting for it.
void ExtensionsQuilloImpl::requestLtlInfo(LtlInfoRequest const& request, std::function<void(LtlInfo const&)> answer) {
  if (fLtlRequest) fLtlRequest(request, std::move(answer));
}

int ExtensionsQuilloImpl::intValue() const { return fIntValue; }

std::array<double, 4> ExtensionsQuilloImpl::delayPairs() const { return fDelayPairs; }

double ExtensionsQuilloImpl::groupDelayL1InCAChips() const {
  const double chips = preferences().groupDelayL1InCAChips();
  orbitd::log::general().info("ExtensionsQuilloImpl,groupDelayL1InCAChips,%f", chips);
  return chips;
}

bool ExtensionsQuilloImpl::enableInertialFusion() const { return !preferences().isThimbrelExpected(); }

// The serial group is tested first and gives 0, the PCIe group gives 1. An unmatched number logs a
// fault and also returns 0, so the result alone does not tell it from the serial group.
int ExtensionsQuilloImpl::platform() const {
  const int32_t hardware = platformInfo().hardware();
  if (OrbitdPlatformInfo::isQuilloSerialGroup(hardware)) return 0;
  if (OrbitdPlatformInfo::isQuilloPcieGroup(hardware)) return 1;
  orbitd::log::general().fault("Unhandled platform in ExtensionsQuillo");
  return 0;
}

void ExtensionsQuilloImpl::requestBasebandReset(int code, std::string reason) {
  orbitd::log::general().notice("#bbReset,extensionsQuillo,%{public}d,%{private}s", code, reason.c_str());
  if (fBasebandReset) fBasebandReset(code, reason);
}

}  // namespace GnssHal
