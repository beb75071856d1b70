#pragma once

#include <functional>

#include "orbitd/Sources/HAL/GnssHalGpio.h"
#include "orbitd/Sources/HAL/GnssHalTimeTransferPulseMark.h"

class OrbitdPlatformInfo;

namespace GnssHal {

class GpioBackend;

// The receiver's control lines on the GNSS control driver: a front end of
// the process's GpioBackend, registered with it from construction to
// destruction (the latest front end gets the interrupts). Reset and the
// strobe work on the Tarnik family and hardware 20-28 and 39, the wake line
// only on the Tarnik family; elsewhere the operations only log.
//
// Threads: the engine may call every operation on any thread. The two
// function members are guarded by the back-end mutex; the GPIO notifier
// runs on the high-priority global queue with that mutex held and must not
// call back into this object. The pulse-mark notifier runs on the strobing
// thread, outside the mutex.
class GpioEmbedded : public Gpio {
 public:
  using PulseMarkNotifier = std::function<void(TimeTransferPulseMark)>;

  // `backend` null means the process's back end, `platform` null the
  // process's platform identity; both must outlive the front end.
  explicit GpioEmbedded(PulseMarkNotifier pulseMarkNotifier, GpioBackend* backend = nullptr,
                        const OrbitdPlatformInfo* platform = nullptr);
  ~GpioEmbedded() override;
  GpioEmbedded(const GpioEmbedded&) = delete;
  GpioEmbedded& operator=(const GpioEmbedded&) = delete;

  void setResetLow() override;
  void setResetHigh() override;
  void setDeviceWakeLow() override;
  void setDeviceWakeHigh() override;
  TimeMarkStrobeResult pulseTimeMarkStrobe() override;
  void setGpioNotifier(std::function<void(int level)> notifier) override;

 private:
  friend class GpioBackend;

  bool resetSupported() const;
  bool wakeSupported() const;

  GpioBackend& fBackend;
  const OrbitdPlatformInfo& fPlatform;
  std::function<void(int level)> fGpioNotifier;
  PulseMarkNotifier fPulseMarkNotifier;
};

}  // namespace GnssHal
