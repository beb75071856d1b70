/*
 * Fixes the receiver hardware number once and derives from it the groups, the families and the
 * engine library path. The constructor takes the number from the forced value or the device
 * identity, then logs it and checks it against the vendor families. Group tests are set checks on
 * the number, families are unions of groups, and the library path branches on both. Only the
 * Tarnik-3/6 path needs the preferences, whose own singleton is built from this one.
 */
#include "orbitd/Sources/Daemon/OrbitdPlatformInfo.h"

#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "platform/root/Root.h"

namespace {

bool inRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// The line of checkVendorLibs' assertion, as the daemon has always reported it.
constexpr int kCheckVendorLibsLine = 498;

// A forced number is returned as given, with no range check and no log line. Otherwise 1 to 40 is
// accepted: 41 becomes kHardwareUnknown with an error, while 3 passes here although isServed()
// refuses it.
OrbitdPlatformInfo::Hardware identified(OrbitdPlatformInfo::Hardware forced,
                                        const std::optional<platform::system::DeviceIdentity>& identity) {
  if (forced != OrbitdPlatformInfo::kHardwareUnknown) return forced;
  const platform::system::DeviceIdentity& device = identity ? *identity : platform::system::deviceIdentity();
  auto hardware = OrbitdPlatformInfo::kHardwareUnknown;
  if (inRange(device.hardwareNumber, 1, OrbitdPlatformInfo::kHardwareMax)) {
    hardware = static_cast<OrbitdPlatformInfo::Hardware>(device.hardwareNumber);
  } else {
    orbitd::log::general().error("OrbitdPlatformInfo,Unknown or unsupported hardware,%x", device.productType);
  }
  orbitd::log::general().notice("PlatformInfo,Product type detected,%{public}d,isInternal,%{public}d",
                                static_cast<int>(hardware), device.internalBuild ? 1 : 0);
  return hardware;
}

void checkVendorLibs(OrbitdPlatformInfo::Hardware hardware) {
  const bool tarnik = OrbitdPlatformInfo::isTarnikFamily(hardware);
  const bool quillo = OrbitdPlatformInfo::isQuilloFamily(hardware);
  // No number is in both families as the sets stand; this catches an edit that makes them overlap.
  if (tarnik && quillo) {
    orbitd::log::general().error("OrbitdPlatformInfo,conflicting vendor libs");
    platform::log::assertionFailure(orbitd::log::general(), "Sources/Daemon/OrbitdPlatformInfo",
                                    kCheckVendorLibsLine, "checkVendorLibs");
  }
  // Hardware 0 and 3 end up here; the error is only logged and construction goes on.
  if (!tarnik && !quillo) {
    orbitd::log::general().error("OrbitdPlatformInfo,invoked on platform that does not have a supported vendor lib");
  }
  orbitd::log::general().info("OrbitdPlatformInfo,hardware,%d", static_cast<int>(hardware));
}

}  // namespace

OrbitdPlatformInfo* OrbitdPlatformInfo::instance(Hardware forced) {
  static OrbitdPlatformInfo* const shared = new OrbitdPlatformInfo(forced);
  return shared;
}

// fHardware is declared before fIdentity, so identified() reads the argument before it is moved
// from; swapping the two fields would break that.
OrbitdPlatformInfo::OrbitdPlatformInfo(Hardware forced, std::optional<platform::system::DeviceIdentity> identity)
    : fHardware(identified(forced, identity)), fIdentity(std::move(identity)) {
  checkVendorLibs(fHardware);
}

const platform::system::DeviceIdentity& OrbitdPlatformInfo::identity() const {
  return fIdentity ? *fIdentity : platform::system::deviceIdentity();
}

// This equals the union of the two families, so a number above 40 needs a group as well as a
// higher kHardwareMax.
bool OrbitdPlatformInfo::isServed(int32_t h) { return inRange(h, 1, kHardwareMax) && h != 3; }

bool OrbitdPlatformInfo::isTarnik2Group(int32_t h) {
  return h == 1 || h == 2 || h == 4 || inRange(h, 15, 19) || h == 29;
}
bool OrbitdPlatformInfo::isTarnik36Group(int32_t h) { return inRange(h, 5, 12) || h == 36 || h == 37 || h == 40; }
bool OrbitdPlatformInfo::isTarnik6Group(int32_t h) { return h == 13 || h == 14; }
bool OrbitdPlatformInfo::isQuilloSerialGroup(int32_t h) { return inRange(h, 20, 28) || h == 39; }
bool OrbitdPlatformInfo::isQuilloPcieGroup(int32_t h) { return inRange(h, 30, 35) || h == 38; }

bool OrbitdPlatformInfo::isTarnikFamily(int32_t h) {
  return isTarnik2Group(h) || isTarnik36Group(h) || isTarnik6Group(h);
}
bool OrbitdPlatformInfo::isQuilloFamily(int32_t h) { return isQuilloSerialGroup(h) || isQuilloPcieGroup(h); }

std::string OrbitdPlatformInfo::vendorDynlibFullPathName() const { return vendorDynlibPath(nullptr); }

std::string OrbitdPlatformInfo::vendorDynlibFullPathName(const OrbitdPreferences& preferences) const {
  return vendorDynlibPath(&preferences);
}

std::string OrbitdPlatformInfo::vendorDynlibPath(const OrbitdPreferences* preferences) const {
  const char* library = nullptr;
  if (isQuilloFamily()) {
    library = "/usr/lib/libquillo.so";
  } else if (isTarnik6Group()) {
    library = "/usr/lib/libtarnik6.so";
  } else if (isTarnik36Group()) {
    // The preferences are fetched here and not in the constructor: building them calls instance(),
    // which would re-enter its own unfinished static.
    const OrbitdPreferences* prefs = preferences != nullptr ? preferences : OrbitdPreferences::instance();
    library = prefs->isThimbrelExpected() ? "/usr/lib/libtarnik6.so" : "/usr/lib/libtarnik3.so";
  } else if (isTarnik2Group()) {
    library = "/usr/lib/libtarnik2.so";
  } else {
    orbitd::log::general().fault("PlatformInfo,unknown vendorDynlibFullPathName");
    return {};
  }
  return platform::rootPath(library).string();
}

bool OrbitdPlatformInfo::expectedToHaveThimbrel() const { return isQuilloFamily() && isPhone(); }

bool OrbitdPlatformInfo::isPhone() const {
  // call_once also makes the write to fIsPhone visible to each thread that reads it afterwards.
  std::call_once(fPhoneOnce, [this] { fIsPhone = identity().deviceClass == "Halvin"; });
  return fIsPhone;
}
