/*
 * Turns a library path into a version-checked factory in two steps: open loads the library, and
 * bind takes that handle, resolves the factory and compares interface versions before returning
 * it.
 */
#include "orbitd/Sources/Daemon/OrbitdEngineLibrary.h"

#include <dlfcn.h>

#include "orbitd/Sources/Daemon/OrbitdDynlibVersion.h"
#include "orbitd/Sources/Daemon/OrbitdLog.h"

namespace OrbitdEngineLibrary {

void* open(const std::string& path) {
  // RTLD_NOW resolves all undefined functions during the load, so an unresolved one fails here and
  // not at its first call.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror clears the stored message as it returns it, so it is read once and kept; it may be
    // null.
    const char* reason = ::dlerror();
    orbitd::log::general().fault("dlopen failed");
    orbitd::log::general().error("#gdm,dlopen,%{public}s", reason ? reason : "(unknown)");
    platform::log::assertionFailure(orbitd::log::general(), __FILE__, __LINE__, "createDevice");
  }
  return handle;
}

gnss::library::NewGnssDeviceFunction bind(void* handle) {
  auto factory = reinterpret_cast<gnss::library::NewGnssDeviceFunction>(
      ::dlsym(handle, gnss::library::kNewGnssDeviceSymbol));
  if (factory == nullptr) {
    orbitd::log::general().fault("dlsym failed");
    platform::log::assertionFailure(orbitd::log::general(), __FILE__, __LINE__, "createDevice");
  }
  int version = 0;
  if (!orbitd::util::getVersionNumberFromDynlib(handle, version)) {
    orbitd::log::general().error("#gdm,Version number/string dlsym failed");
    // Zero differs from the interface version, so a library without a number also ends in the
    // mismatch below.
    version = 0;
  }
  std::string text = "(null)";
  if (!orbitd::util::getVersionStringFromDynlib(handle, text)) {
    orbitd::log::general().error("#gdm,Version number/string dlsym failed");
  }
  // Versions are integers in hundredths: 2302 prints as 23.02. Logging before the comparison
  // leaves both values in the log when they differ.
  orbitd::log::general().notice(
      "#gdm,Local device version,%{public}.2f,Dynlib device version,%{public}.2f,Dynlib version string,%s",
      gnss::Device::kInterfaceVersion / 100.0, version / 100.0, text.c_str());
  if (version != gnss::Device::kInterfaceVersion) {
    orbitd::log::general().fault("gnss::Device version mismatch");
    platform::log::assertionFailure(orbitd::log::general(), __FILE__, __LINE__, "createDevice");
  }
  return factory;
}

}  // namespace OrbitdEngineLibrary
