#include "orbitd/Sources/HAL/Implementation/GnssHalPlatformLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <functional>

#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "orbitd/Sources/Daemon/VendorLogger.h"
#include "platform/root/Root.h"

namespace GnssHal {
namespace {

const OrbitdPreferences& resolve(const OrbitdPreferences* preferences) {
  return preferences != nullptr ? *preferences : *OrbitdPreferences::instance();
}

bool writeAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

PlatformLog::PlatformLog(VendorLogger* vendorLogger, const OrbitdPreferences* preferences)
    : fPrimaryPathLogLevel(resolve(preferences).getLogLevel()),
      fSecondaryPathLogLevel(resolve(preferences).getSecondaryLogLevel()),
      fLogMask(resolve(preferences).getLogMask()),
      fVendorLogger(vendorLogger),
      fPreferences(preferences) {}

const OrbitdPreferences& PlatformLog::preferences() const { return resolve(fPreferences); }

void PlatformLog::log(LogLevel level, const std::string& text) { fVendorLogger->log(level, text); }

void PlatformLog::log(LogLevel level, const std::vector<uint8_t>& data) {
  fVendorLogger->log(level, data.data(), data.size());
}

void PlatformLog::log(LogLevel level, const uint8_t* data, size_t size) { fVendorLogger->log(level, data, size); }

void PlatformLog::flush() { fVendorLogger->flush(); }

void PlatformLog::logSystemException(const std::string& description, const std::vector<uint8_t>& dump) {
  const size_t hash = std::hash<std::string>{}(description);
  // Claimed before writing, so of two racing calls only one writes.
  if (fSystemExceptionLogged.exchange(true)) {
    orbitd::log::general().error("logSystemException,%{private}s,%{public}zu,size,%{public}zu", description.c_str(),
                                 hash, dump.size());
    return;
  }
  const std::string path =
      platform::rootPath(preferences().vendorLogDirectory()).string() + "/" + kExceptionFileName;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0640);
  if (fd >= 0) {
    const std::string header =
        "logSystemException(" + std::to_string(hash) + "," + std::to_string(dump.size()) + ")\n";
    if (writeAll(fd, header.data(), header.size())) writeAll(fd, dump.data(), dump.size());
    ::close(fd);
  }
  orbitd::log::general().fault("logSystemException,%{private}s,%{public}zu,size,%{public}zu", description.c_str(),
                               hash, dump.size());
}

}  // namespace GnssHal
