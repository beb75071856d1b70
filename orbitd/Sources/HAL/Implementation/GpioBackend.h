#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "orbitd/Sources/HAL/Implementation/GpioDriver.h"

namespace GnssHal {

class GpioEmbedded;

// The process's connection to the GNSS control driver, shared by every
// GpioEmbedded front end: the driver connection made once at creation, the
// interrupt subscription, and the one registered front end that interrupts
// go to.
//
// Threads: every member may be called from any thread. One mutex (the
// back-end mutex) guards the back end's state and both function members of
// the front ends. Interrupts are handled on the high-priority global queue,
// with the mutex held while the engine's notifier runs.
class GpioBackend {
 public:
  // The driver service's class name.
  static constexpr const char* kServiceClass = "OrvaneEmbeddedGPSControl";
  // Driver selectors: reset line (input 0 low, 1 high), device-wake line
  // (input 1 for low, 0 for high), time-mark toggle (two tick outputs).
  static constexpr uint32_t kSelectorReset = 1;
  static constexpr uint32_t kSelectorDeviceWake = 3;
  static constexpr uint32_t kSelectorTimeMark = 5;

  // The process-wide back end on the platform's driver, created on first
  // use. Never destroyed.
  static GpioBackend& instance();

  // A back end of its own on `driver` (tests). It connects at once and must
  // outlive every notification the driver still delivers.
  explicit GpioBackend(std::shared_ptr<GpioDriver> driver);
  GpioBackend(const GpioBackend&) = delete;
  GpioBackend& operator=(const GpioBackend&) = delete;

  bool isConnected() const { return fConnected; }
  GpioDriver& driver() const { return *fDriver; }

 private:
  friend class GpioEmbedded;

  // Finds the service and opens a connection, logging the failed step.
  // Stores the service found in fServiceObject.
  GpioDriver::Connection controlConnect();
  // Front-end registration; a front end unregisters only itself.
  void registerFrontEnd(GpioEmbedded* frontEnd);
  void unregisterFrontEnd(GpioEmbedded* frontEnd);
  // Calls a line selector with one input (mutex taken here).
  void setGpioState(uint32_t selector, uint64_t value);
  // On the high-priority global queue.
  void handleInterrupt(uint32_t type, uint64_t argument);
  // With the mutex held.
  void notifyDevice(int level);

  const std::shared_ptr<GpioDriver> fDriver;
  std::mutex fMutex;
  GpioEmbedded* pGpioObject = nullptr;
  bool fConnected = false;
  GpioDriver::Connection fConnection;
  uint64_t fServiceObject = 0;
};

}  // namespace GnssHal
