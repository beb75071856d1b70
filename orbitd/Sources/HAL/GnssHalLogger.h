#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace GnssHal {

// The engine's log level, 0 to 6: 1 is the most severe, 6 the most verbose;
// 0 never reaches the structured log.
enum LogLevel : int32_t {
  kLogLevelMin = 0,
  kLogLevelMax = 6,
};

// The log sink the receiver engine writes to. The engine owns the one logger
// it is given and calls it from any of its threads. The order of the virtual
// operations is part of the contract with the engine libraries: never
// reorder, insert or remove one.
class Logger {
 public:
  virtual ~Logger() = default;

  // Text and binary records; return once the record is queued.
  virtual void log(LogLevel level, const std::string& text) = 0;
  virtual void log(LogLevel level, const std::vector<uint8_t>& data) = 0;
  virtual void log(LogLevel level, const uint8_t* data, size_t size) = 0;
  // The receiver's exception dump; kept once per process.
  virtual void logSystemException(const std::string& description, const std::vector<uint8_t>& dump) = 0;
  // Returns once every queued record is in the log file.
  virtual void flush() = 0;
  // What the engine should emit; their meaning is the engine's.
  virtual int32_t getPrimaryPathLogLevel() = 0;
  virtual int32_t getSecondaryPathLogLevel() = 0;
  virtual uint64_t getLogMask() = 0;
};

}  // namespace GnssHal
