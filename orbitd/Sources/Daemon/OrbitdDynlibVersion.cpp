#include "orbitd/Sources/Daemon/OrbitdDynlibVersion.h"

#include <dlfcn.h>

#include "orbitd/Sources/Daemon/OrbitdLog.h"

namespace orbitd::util {

bool getVersionNumberFromDynlib(void* library, int& version) {
  using VersionFunction = int (*)();
  void* symbol = library == nullptr ? nullptr : ::dlsym(library, "getGnssDeviceVersion");
  if (symbol == nullptr) {
    log::general().error("orbitdUtil,Could not dlsym for version number");
    return false;
  }
  version = reinterpret_cast<VersionFunction>(symbol)();
  return true;
}

bool getVersionStringFromDynlib(void* library, std::string& version) {
  using VersionFunction = const char* (*)();
  void* symbol = library == nullptr ? nullptr : ::dlsym(library, "getVersionString");
  if (symbol == nullptr) {
    log::general().error("orbitdUtil,Could not dlsym for version string");
    return false;
  }
  const char* text = reinterpret_cast<VersionFunction>(symbol)();
  version = text == nullptr ? "(null)" : text;
  return true;
}

}  // namespace orbitd::util
