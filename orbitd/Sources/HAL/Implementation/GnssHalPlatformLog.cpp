/*
 * Passes the engine's log text and bytes to the vendor logger, and writes the dump of the first
 * system exception to a file in the vendor log directory. Levels and mask are read from
 * preferences once, at construction, whereas the log directory is looked up when a dump is
 * written.
 */
#include "orbitd/Sources/HAL/Implementation/GnssHalPlatformLog.h"

#include <functional>

#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "orbitd/Sources/Daemon/VendorLogger.h"
#include "platform/core/SafeDirectory.h"
#include "platform/root/Root.h"

namespace GnssHal {
namespace {

const OrbitdPreferences& resolve(const OrbitdPreferences* preferences) {
  return preferences != nullptr ? *preferences : *OrbitdPreferences::instance();
}

}  // namespace

// The vendor logger must be non-null and outlive this object, since the logging calls dereference
// it unchecked.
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
  // The description is logged as private, so the public hash lets entries with the same text be
  // matched within one run of the process.
  const size_t hash = std::hash<std::string>{}(description);
  // Claimed before writing, so of two racing calls only one writes.
  if (fSystemExceptionLogged.exchange(true)) {
    orbitd::log::general().error("logSystemException,%{private}s,%{public}zu,size,%{public}zu", description.c_str(),
                                 hash, dump.size());
    return;
  }
  // The log directory belongs to another user: the file is opened relative
  // to it, never through a link, and an existing one must be our own.
  platform::DirectoryTrust trust;
  trust.writableByOthers = true;
  const platform::SafeDirectory directory =
      platform::SafeDirectory::open(platform::rootPath(preferences().vendorLogDirectory()), trust);
  // A directory failure is carried into the file object, so both kinds of failure end in the one
  // error branch below.
  platform::OpenFile file = directory.ok()
                                ? directory.openForWriting(kExceptionFileName, platform::WriteMode::Truncate, 0640)
                                : platform::OpenFile(directory.status());
  if (file.ok()) {
    // The file starts with a text line holding hash and size, ending in ",16)" for a 16-byte dump,
    // followed by the raw bytes. If the header cannot be written, the dump is skipped.
    const std::string header =
        "logSystemException(" + std::to_string(hash) + "," + std::to_string(dump.size()) + ")\n";
    if (file.write(header).ok()) {
      file.write(std::string_view(reinterpret_cast<const char*>(dump.data()), dump.size()));
    }
    file.close();
  } else {
    orbitd::log::general().error("logSystemException,could not write dump,%{public}s", file.status().text.c_str());
  }
  orbitd::log::general().fault("logSystemException,%{private}s,%{public}zu,size,%{public}zu", description.c_str(),
                               hash, dump.size());
}

}  // namespace GnssHal
