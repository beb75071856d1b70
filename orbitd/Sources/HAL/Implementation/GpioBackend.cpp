/*
 * Connects one registered front end to the GPIO driver service: output values go down through
 * setGpioState(), interrupts come up through handleInterrupt() to the front end's notifier. The
 * constructor connects and subscribes once, and fConnected records whether that worked. Interrupts
 * are handled on a global dispatch queue, and fMutex guards the front-end pointer against
 * registration from other threads.
 */
#include "orbitd/Sources/HAL/Implementation/GpioBackend.h"

#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/HAL/Implementation/GnssHalGpioEmbedded.h"
#include "platform/dispatch/Queue.h"

namespace GnssHal {

// The first call connects to the driver. The object is never destroyed, so interrupt blocks still
// queued at process exit keep a valid `this`.
GpioBackend& GpioBackend::instance() {
  static GpioBackend* const backend = new GpioBackend(GpioDriver::system());  // never destroyed
  PLATFORM_ASSERT(orbitd::log::general(), backend != nullptr);  // "null GpioBackend"
  return *backend;
}

GpioBackend::GpioBackend(std::shared_ptr<GpioDriver> driver) : fDriver(std::move(driver)) {
  const auto& log = orbitd::log::general();
  log.info("#gpio,backend,ctor,start");
  fConnection = controlConnect();
  fConnected = fConnection.ok();
  if (fConnected) {
    // A failed subscription is only logged: the connection stays usable for setGpioState(), but no
    // interrupts arrive.
    const GpioDriver::Subscription subscription =
        fDriver->subscribe(fServiceObject, [this](uint32_t type, uint64_t argument) {
          // Moves the work off the driver's callback, which therefore does not wait for fMutex or
          // the notifier.
          platform::dispatch::Queue::global(platform::dispatch::Qos::kUserInteractive).async([this, type, argument] {
            handleInterrupt(type, argument);
          });
        });
    if (subscription.failure == GpioDriver::SubscribeFailure::kNoNotificationPort) {
      log.error("#gpio,failed to create notification port");
    } else if (subscription.failure == GpioDriver::SubscribeFailure::kRegister) {
      log.error("#gpio,failed to register interest in notification,%{public}d", subscription.code);
    }
    log.info("#gpio,controlConnect,success");
  } else {
    log.error("#gpio,controlConnect,failure");
  }
  log.info("#gpio,backend,ctor,end");
}

GpioDriver::Connection GpioBackend::controlConnect() {
  const auto& log = orbitd::log::general();
  const GpioDriver::Connection connection = fDriver->connect(kServiceClass);
  // The service is recorded whenever one was found, whatever the failure code says; the
  // subscription needs it.
  if (connection.service != 0) {
    std::lock_guard<std::mutex> lock(fMutex);
    fServiceObject = connection.service;
  }
  switch (connection.failure) {
    case GpioDriver::ConnectFailure::kNone:
      break;
    case GpioDriver::ConnectFailure::kMainPort:
      log.error("#gpio,DrvMainPort failed,%{public}d", connection.code);
      break;
    case GpioDriver::ConnectFailure::kServiceMatching:
      log.error("#gpio,DrvServiceMatching failed,%s", kServiceClass);
      break;
    case GpioDriver::ConnectFailure::kMatchingServices:
      log.error("#gpio,DrvServiceGetMatchingServices failed,%{public}d", connection.code);
      break;
    case GpioDriver::ConnectFailure::kNoService:
      log.error("#gpio,No fServiceObject");
      break;
    case GpioDriver::ConnectFailure::kOpen:
      log.error("#gpio,DrvServiceOpen failed,%{public}d", connection.code);
      break;
  }
  return connection;
}

// The pointer is borrowed and the last registration wins. A front end has to unregister before it
// is destroyed.
void GpioBackend::registerFrontEnd(GpioEmbedded* frontEnd) {
  std::lock_guard<std::mutex> lock(fMutex);
  pGpioObject = frontEnd;
  orbitd::log::general().info("#gpio,set frontend,isNull,%{public}d", 0);
}

// Waits for a notification in progress, because that runs under the same mutex; after the return
// this front end is no longer called.
void GpioBackend::unregisterFrontEnd(GpioEmbedded* frontEnd) {
  std::lock_guard<std::mutex> lock(fMutex);
  // A newer front end may have replaced this one: leave it registered.
  if (pGpioObject != frontEnd) return;
  pGpioObject = nullptr;
  orbitd::log::general().info("#gpio,set frontend,isNull,%{public}d", 1);
}

void GpioBackend::setGpioState(uint32_t selector, uint64_t value) {
  std::lock_guard<std::mutex> lock(fMutex);
  // Without a connection the value is logged and dropped; it is not kept for later.
  if (!fConnected) {
    orbitd::log::general().error("#gpio,setGpioState failed,selector,%{public}d,input,%{public}d",
                                 static_cast<int>(selector), static_cast<int>(value));
    return;
  }
  std::vector<uint64_t> outputs;
  fDriver->callScalar(fConnection, selector, {value}, 0, outputs);  // the driver's answer is not examined
}

// `type` is only logged; `argument` alone selects the level. The mutex is held through the
// notifier call so the front end cannot unregister in the middle of it.
void GpioBackend::handleInterrupt(uint32_t type, uint64_t argument) {
  const auto& log = orbitd::log::general();
  log.info("#gpio,callback,begin,%{public}u,%{public}llu", type, static_cast<unsigned long long>(argument));
  std::lock_guard<std::mutex> lock(fMutex);
  if (!pGpioObject) {
    orbitd::log::warning().notice("#gpio,pGpioObject null,%{public}llu", static_cast<unsigned long long>(argument));
  } else {
    log.info("#gpio,callback,locked");
    // The level is the inverse of the argument: 0 notifies 1, and 1 notifies 0. Other values are
    // logged and not passed on.
    if (argument == 0) {
      notifyDevice(1);
    } else if (argument == 1) {
      notifyDevice(0);
    } else {
      log.error("#gpio,Unrecognized messageArg,%{public}llu", static_cast<unsigned long long>(argument));
    }
  }
  log.info("#gpio,callback,end");
}

// Needs fMutex held and pGpioObject set. The notifier must not call setGpioState() or the
// registration methods on the same thread, as they would lock the mutex again and deadlock.
void GpioBackend::notifyDevice(int level) {
  const auto& log = orbitd::log::general();
  if (pGpioObject->fGpioNotifier) {
    log.info("#gpio,notifyDevice,int,sending,%{public}d,", level);
    pGpioObject->fGpioNotifier(level);
  } else {
    log.info("#gpio,notifyDevice,int,no callback,%{public}d,", level);
  }
  log.info("#gpio,notifyDevice,done");
}

}  // namespace GnssHal
