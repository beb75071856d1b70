#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "orbitd/Sources/HAL/GnssHalComm.h"
#include "orbitd/Sources/HAL/Implementation/SerialRtsControl.h"

class OrbitdPlatformInfo;
class OrbitdPreferences;

namespace GnssHal {

// The byte transport over the receiver's serial port (a character device
// driven through termios): per-hardware line speed, timed reads, complete
// reads and writes, flushes, and a low-power state signalled on RTS.
//
// Threads: the engine calls every operation from its own threads; the
// transport takes no lock. A thread blocked in waitForDataAvailable() is
// woken by close() from another thread (the wait also watches an event
// descriptor that close() signals), and returns false.
class CommUart : public Comm {
 public:
  enum BaudRate : uint8_t {
    kBaud9600 = 0,
    kBaud921600 = 1,
    kBaud115200 = 2,
    kBaud1000000 = 3,
    kBaud2400000 = 4,
    kBaud3000000 = 5,
    kBaud3200000 = 6,
    kBaud4800000 = 7,
  };

  struct Config {
    // Hardware flow control on the RTS and CTS lines.
    bool flowControl = true;
    // Hex-dump every read and write at debug level.
    bool logData = false;
    // The read timeout in tenths of a second; open() refuses 0.
    uint8_t timeoutTenthsOfSeconds = 10;
    // The device node, under the system root; empty means "/dev/cu.gps".
    std::string devicePath;
    // A fixed line speed; absent means the speed follows the hardware.
    std::optional<BaudRate> baudRate;
  };

  static constexpr const char* kDefaultDevicePath = "/dev/cu.gps";

  // Opens nothing. `platform` and `preferences` null mean the process's
  // (read when open() needs them); both must outlive the transport.
  explicit CommUart(Config config,
                    std::shared_ptr<SerialRtsControl> rts = SerialRtsControl::system(),
                    const OrbitdPlatformInfo* platform = nullptr,
                    const OrbitdPreferences* preferences = nullptr);
  ~CommUart() override;
  CommUart(const CommUart&) = delete;
  CommUart& operator=(const CommUart&) = delete;

  bool open() override;
  void close() override;
  bool isOpen() const override;
  int fd() const override;
  bool waitForDataAvailable() override;
  ssize_t readTimeout(uint8_t* buffer, size_t size) override;
  bool readComplete(uint8_t* buffer, size_t size) override;
  bool deliversReadsByCallback() const override;
  bool setReadCallback(ReadCallback callback) override;
  ssize_t write(const uint8_t* data, size_t size) override;
  bool writeComplete(const uint8_t* data, size_t size) override;
  bool readFlush() override;
  bool readWriteFlush() override;
  bool enterLowPowerMode() override;
  bool exitLowPowerMode() override;
  double readTimeoutValue() const override;
  TimeMarkStrobeResult pulseTimeMarkStrobe() override;

  // The transport is healthy; once false, every read and write fails.
  bool isGood() const { return fGood; }
  bool isInLowPowerMode() const { return fInLowPowerMode; }

  struct Speed {
    unsigned long bitsPerSecond = 0;
    bool custom = false;  // set after the standard attributes, at 115200 there
  };
  // The speed a configuration selects on a hardware number (BaudRate4M8
  // only matters for the hardware that offers 4800000).
  static Speed speedFor(const std::optional<BaudRate>& baudRate, int32_t hardware, bool baudRate4M8);

 private:
  // False when a step fails; the caller closes the port.
  bool configure();
  bool setRtsState(int state);

  const Config fConfig;
  const std::shared_ptr<SerialRtsControl> fRts;
  const OrbitdPlatformInfo* const fPlatform;
  const OrbitdPreferences* const fPreferences;
  // Signalled by close() to wake a waiting reader; drained by open().
  int fWakeFd = -1;

  std::atomic<int> fFd{-1};
  std::atomic<bool> fGood{true};
  std::atomic<bool> fInLowPowerMode{false};
};

}  // namespace GnssHal
