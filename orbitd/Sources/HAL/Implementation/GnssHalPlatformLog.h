#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "orbitd/Sources/HAL/GnssHalLogger.h"

class OrbitdPreferences;
class VendorLogger;

namespace GnssHal {

// The engine's log sink: text and binary lines go to the device manager's
// engine-log writer, the engine learns its levels and mask from the
// preferences (read once, at construction), and the first receiver
// exception of the object's life is dumped to "gnss_hw_exception.bin" in
// the vendor-log directory.
//
// Threads: the engine calls every operation from any of its threads. The
// log operations and flush() are as safe as the writer's (its own queue);
// logSystemException() writes on the calling thread, and of two racing
// calls only one writes the file.
class PlatformLog : public Logger {
 public:
  static constexpr const char* kExceptionFileName = "gnss_hw_exception.bin";

  // `vendorLogger` is borrowed and must outlive this object; `preferences`
  // null means the process's.
  explicit PlatformLog(VendorLogger* vendorLogger, const OrbitdPreferences* preferences = nullptr);
  ~PlatformLog() override = default;
  PlatformLog(const PlatformLog&) = delete;
  PlatformLog& operator=(const PlatformLog&) = delete;

  void log(LogLevel level, const std::string& text) override;
  void log(LogLevel level, const std::vector<uint8_t>& data) override;
  void log(LogLevel level, const uint8_t* data, size_t size) override;
  void logSystemException(const std::string& description, const std::vector<uint8_t>& dump) override;
  void flush() override;
  int32_t getPrimaryPathLogLevel() override { return fPrimaryPathLogLevel; }
  int32_t getSecondaryPathLogLevel() override { return fSecondaryPathLogLevel; }
  uint64_t getLogMask() override { return fLogMask; }

 private:
  const OrbitdPreferences& preferences() const;

  const int32_t fPrimaryPathLogLevel;
  const int32_t fSecondaryPathLogLevel;
  const uint64_t fLogMask;
  VendorLogger* const fVendorLogger;
  std::atomic<bool> fSystemExceptionLogged{false};
  const OrbitdPreferences* const fPreferences;
};

}  // namespace GnssHal
