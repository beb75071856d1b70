#pragma once

#include <functional>

#include "orbitd/Sources/HAL/GnssHalTimeMarkStrobeResult.h"

namespace GnssHal {

// The receiver's control lines: reset, device wake, the time-mark strobe and
// the interrupt line (reported through the notifier). The engine calls it
// from any of its threads. The order of the virtual operations is part of
// the contract with the engine libraries.
class Gpio {
 public:
  virtual ~Gpio() = default;
  virtual void setResetLow() = 0;
  virtual void setResetHigh() = 0;
  virtual void setDeviceWakeLow() = 0;
  virtual void setDeviceWakeHigh() = 0;
  virtual TimeMarkStrobeResult pulseTimeMarkStrobe() = 0;
  // Receives the interrupt line's level. Replaces the earlier notifier; an
  // empty function stops the notifications.
  virtual void setGpioNotifier(std::function<void(int level)> notifier) = 0;
};

}  // namespace GnssHal
