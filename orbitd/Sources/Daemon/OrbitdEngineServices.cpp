// The daemon's own hardware services for the engine build.
#include "orbitd/Sources/Daemon/OrbitdEngineBuilder.h"
#include "orbitd/Sources/HAL/Implementation/GnssHalGpioEmbedded.h"
#include "orbitd/Sources/HAL/Implementation/GnssHalPlatformLog.h"
#include "orbitd/Sources/HAL/Implementation/GnssHalPlatformNvStore.h"

// Builds no service itself: the makers copy only the raw pointers, and each call of a maker
// creates a new object that the caller owns.
OrbitdEngineBuilder::ServiceMakers OrbitdEngineBuilder::standardServiceMakers(const OrbitdPlatformInfo* platform,
                                                                              const OrbitdPreferences* preferences) {
  ServiceMakers makers;
  makers.logger = [preferences](VendorLogger& vendorLogger) -> std::unique_ptr<GnssHal::Logger> {
    return std::make_unique<GnssHal::PlatformLog>(&vendorLogger, preferences);
  };
  makers.nvStore = [preferences]() -> std::unique_ptr<GnssHal::NvStorage> {
    // The store's constructor takes the preferences by reference, so a null pointer must not be
    // dereferenced here and selects the default constructor instead.
    if (preferences) return std::make_unique<GnssHal::PlatformNvStore>(*preferences);
    return std::make_unique<GnssHal::PlatformNvStore>();
  };
  makers.gpio = [platform](std::function<void(GnssHal::TimeTransferPulseMark)> notifier)
      -> std::unique_ptr<GnssHal::Gpio> {
    return std::make_unique<GnssHal::GpioEmbedded>(std::move(notifier), nullptr, platform);
  };
  makers.uart = [platform, preferences](const GnssHal::CommUart::Config& config) -> std::unique_ptr<GnssHal::Comm> {
    // The config arrives with the call, while platform and preferences were fixed when the makers
    // were made; system() is likewise evaluated per call.
    return std::make_unique<GnssHal::CommUart>(config, GnssHal::SerialRtsControl::system(), platform, preferences);
  };
  // With no declared return type, this yields a CommPcie pointer, as the pcie member requires; the
  // uart maker names its type to return the base Comm.
  makers.pcie = [platform](GnssHal::CommPcie::ExitCallback exit, GnssHal::CommPcie::TimeMarkCallback timeMark) {
    return std::make_unique<GnssHal::CommPcie>(std::move(exit), std::move(timeMark), GnssHal::BasebandLink::system(),
                                               platform);
  };
  return makers;
}
