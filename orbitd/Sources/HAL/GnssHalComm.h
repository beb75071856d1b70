#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "orbitd/Sources/HAL/GnssHalTimeMarkStrobeResult.h"

namespace GnssHal {

// The byte transport between the receiver engine and the receiver chip.
// The engine owns the one transport it is given and calls it from its own
// threads. The order of the virtual operations is part of the contract with
// the engine libraries: never reorder, insert or remove one.
class Comm {
 public:
  // Receives a buffer and its length in bytes (transports that deliver
  // reads by callback).
  using ReadCallback = std::function<void(const uint8_t* buffer, size_t size)>;

  virtual ~Comm() = default;

  // Opens (and configures) the transport; true when it is usable.
  virtual bool open() = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // The descriptor of the port, -1 when there is none.
  virtual int fd() const = 0;
  // Blocks until input is available; false when the transport cannot wait
  // (closed, closed meanwhile, or reads come by callback).
  virtual bool waitForDataAvailable() = 0;
  // One timed read: the byte count, 0 when nothing came for now, -1 on
  // failure.
  virtual ssize_t readTimeout(uint8_t* buffer, size_t size) = 0;
  // True only when exactly `size` bytes were read.
  virtual bool readComplete(uint8_t* buffer, size_t size) = 0;
  // True when received data arrives through the read callback instead of
  // the three reads above.
  virtual bool deliversReadsByCallback() const = 0;
  virtual bool setReadCallback(ReadCallback callback) = 0;
  // One write: the byte count (may be short), 0 when nothing could be
  // written for now, -1 on failure.
  virtual ssize_t write(const uint8_t* data, size_t size) = 0;
  // True only when all `size` bytes were written.
  virtual bool writeComplete(const uint8_t* data, size_t size) = 0;
  virtual bool readFlush() = 0;
  virtual bool readWriteFlush() = 0;
  virtual bool enterLowPowerMode() = 0;
  virtual bool exitLowPowerMode() = 0;
  // The read timeout the engine should assume.
  virtual double readTimeoutValue() const = 0;
  virtual TimeMarkStrobeResult pulseTimeMarkStrobe() = 0;
};

}  // namespace GnssHal
