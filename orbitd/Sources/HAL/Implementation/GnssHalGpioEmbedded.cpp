/*
 * Drives the reset, wake and time-mark lines through a shared back end, checking first that the
 * hardware has the line. Line changes are single state calls to the back end, while the strobe
 * opens its own control connection, has the driver toggle the pin and turns the two returned tick
 * values into continuous time. Both notifiers are exchanged under the back end's mutex, the same
 * one its interrupt handling uses.
 */
#include "orbitd/Sources/HAL/Implementation/GnssHalGpioEmbedded.h"

#include <mutex>
#include <utility>
#include <vector>

#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPlatformInfo.h"
#include "orbitd/Sources/Daemon/OrbitdTime.h"
#include "orbitd/Sources/HAL/Implementation/GpioBackend.h"

namespace GnssHal {

GpioEmbedded::GpioEmbedded(PulseMarkNotifier pulseMarkNotifier, GpioBackend* backend,
                           const OrbitdPlatformInfo* platform)
    : fBackend(backend ? *backend : GpioBackend::instance()),
      fPlatform(platform ? *platform : *OrbitdPlatformInfo::instance()),
      fPulseMarkNotifier(std::move(pulseMarkNotifier)) {
  const auto& log = orbitd::log::general();
  log.info("#gpio,frontend,ctor,start");
  // Registration comes last, once the members are initialised, because the back end may use this
  // object as soon as it knows the pointer.
  fBackend.registerFrontEnd(this);
  log.info("#gpio,frontend,ctor,end");
}

GpioEmbedded::~GpioEmbedded() {
  const auto& log = orbitd::log::general();
  log.info("#gpio,frontend,dtor,start");
  // Unregistering precedes the clearing of the notifiers, so the back end lets go of this object
  // before its members are emptied.
  fBackend.unregisterFrontEnd(this);
  log.info("#gpio,frontend,dtor,end");
  // The notifiers are destroyed under the mutex: an interrupt handler that
  // holds it may be calling them.
  std::function<void(int)> notifier;
  PulseMarkNotifier pulseMark;
  {
    // Taking the mutex waits for a handler that is still running. The functions are moved into
    // locals here, and those locals are released when the destructor ends, after the lock is gone.
    std::lock_guard<std::mutex> lock(fBackend.fMutex);
    notifier = std::move(fGpioNotifier);
    pulseMark = std::move(fPulseMarkNotifier);
  }
}

// This test also gates the time-mark strobe, not just the reset line.
bool GpioEmbedded::resetSupported() const {
  return fPlatform.isTarnikFamily() || fPlatform.isQuilloSerialGroup();
}

bool GpioEmbedded::wakeSupported() const { return fPlatform.isTarnikFamily(); }

void GpioEmbedded::setResetLow() {
  if (!resetSupported()) return orbitd::log::warning().notice("#gpio,not supported on platform");
  orbitd::log::general().notice("#gpio,setResetLow");
  fBackend.setGpioState(GpioBackend::kSelectorReset, 0);
}

void GpioEmbedded::setResetHigh() {
  if (!resetSupported()) return orbitd::log::warning().notice("#gpio,not supported on platform");
  orbitd::log::general().notice("#gpio,setResetHigh");
  fBackend.setGpioState(GpioBackend::kSelectorReset, 1);
}

void GpioEmbedded::setDeviceWakeLow() {
  if (!wakeSupported()) return orbitd::log::warning().notice("#gpio,not supported on platform");
  orbitd::log::general().notice("#gpio,setDeviceWakeLow");
  fBackend.setGpioState(GpioBackend::kSelectorDeviceWake, 1);
}

void GpioEmbedded::setDeviceWakeHigh() {
  if (!wakeSupported()) return orbitd::log::warning().notice("#gpio,not supported on platform");
  orbitd::log::general().notice("#gpio,setDeviceWakeHigh");
  fBackend.setGpioState(GpioBackend::kSelectorDeviceWake, 0);
}

TimeMarkStrobeResult GpioEmbedded::pulseTimeMarkStrobe() {
  const auto& log = orbitd::log::general();
  TimeMarkStrobeResult result;
  if (!resetSupported()) {
    log.error("#gpio,pulseTimeMarkStrobe not supported");
    return result;
  }
  const GpioDriver::Connection connection = fBackend.controlConnect();
  if (!connection.ok()) {
    log.error("#gpio,#tt,GPSControlConnect failed");
    return result;
  }
  // A good call yields exactly two ticks, taken before and after the toggle. A zero code with
  // another count is still treated as a failure, and is then logged as result 00000000.
  std::vector<uint64_t> ticks;
  const int32_t code = fBackend.driver().callScalar(connection, GpioBackend::kSelectorTimeMark, {}, 2, ticks);
  uint64_t offsetNs = 0;
  if (code != 0 || ticks.size() != 2) {
    log.error("#gpio,#tt,TogglePIN,failed,Result,%{public}08x", static_cast<unsigned>(code));
  } else if (!orbitd::util::getCurrentContinuousMinusAbsoluteNanoseconds(offsetNs)) {
    log.error("#gpio,#tt,cont timestamping failed");
  } else {
    // Ticks become absolute nanoseconds first, then the offset moves them to continuous time. If
    // they convert to 1000 and 1500 and the offset is 200, the result holds 1200 and 1700, and the
    // logged width stays 500.
    const uint64_t beforeAbsNs = orbitd::util::convertAbsTimeInTicksToNs(ticks[0]);
    const uint64_t afterAbsNs = orbitd::util::convertAbsTimeInTicksToNs(ticks[1]);
    result.valid = true;
    result.beforeContNs = beforeAbsNs + offsetNs;
    result.afterContNs = afterAbsNs + offsetNs;
    log.info(
        "#gpio,#tt,TogglePIN,beforeContNs,%{public}llu,afterContNs,%{public}llu,widthNs,%{public}llu,"
        "nowContNs,%{public}llu,beforeAbsNs,%{public}llu,afterAbsNs,%{public}llu",
        static_cast<unsigned long long>(result.beforeContNs), static_cast<unsigned long long>(result.afterContNs),
        static_cast<unsigned long long>(result.afterContNs - result.beforeContNs),
        static_cast<unsigned long long>(orbitd::util::getContinuousTimeNs()),
        static_cast<unsigned long long>(beforeAbsNs), static_cast<unsigned long long>(afterAbsNs));
    PulseMarkNotifier notifier;
    {
      std::lock_guard<std::mutex> lock(fBackend.fMutex);
      // The copy lets the notifier run without the mutex. It receives the raw ticks, not the
      // nanosecond values, and runs while the control connection is still open.
      notifier = fPulseMarkNotifier;
    }
    if (notifier) notifier(TimeTransferPulseMark{ticks[0], ticks[1]});
  }
  // Each path after a successful connect reaches this line, so a new early return above would leak
  // the connection.
  fBackend.driver().disconnect(connection);
  return result;
}

void GpioEmbedded::setGpioNotifier(std::function<void(int level)> notifier) {
  orbitd::log::general().info("#gpio,setGpioNotifier,int,isNull,%{public}d", notifier ? 0 : 1);
  // Outlives the lock scope, so the replaced notifier and its captures are destroyed with the
  // mutex free. Passing an empty function clears the notifier.
  std::function<void(int)> old;
  {
    std::lock_guard<std::mutex> lock(fBackend.fMutex);
    old = std::exchange(fGpioNotifier, std::move(notifier));
  }
}

}  // namespace GnssHal
