#pragma once

#include <functional>
#include <memory>

#include "orbitd/Sources/HAL/GnssDevice.h"
#include "orbitd/Sources/HAL/GnssEmergencySuplConnectionManager.h"
#include "orbitd/Sources/HAL/GnssHalComm.h"
#include "orbitd/Sources/HAL/GnssHalExtensions.h"
#include "orbitd/Sources/HAL/GnssHalGpio.h"
#include "orbitd/Sources/HAL/GnssHalLogger.h"
#include "orbitd/Sources/HAL/GnssHalNvStorage.h"
#include "orbitd/Sources/HAL/GnssResult.h"

// The C entry points of a receiver engine library, looked up by name after
// the library is opened with local symbol visibility. An engine library
// exports these three symbols and nothing else, and lets no exception out.
namespace gnss::library {

inline constexpr const char* kNewGnssDeviceSymbol = "newGnssDevice";
inline constexpr const char* kGetGnssDeviceVersionSymbol = "getGnssDeviceVersion";
inline constexpr const char* kGetVersionStringSymbol = "getVersionString";

// The factory. The holders come in this order: GPIO (may be empty), byte
// transport, logger, non-volatile store, extensions (may be empty) and the
// SUPL connection manager. The engine moves out of them what it keeps; the
// caller destroys what is left once the factory returns. The returned object
// belongs to the caller (null when none could be made). `result` is called
// once, on any thread, when construction has ended.
using NewGnssDeviceFunction = gnss::Device* (*)(std::unique_ptr<GnssHal::Gpio>& gpio,
                                                std::unique_ptr<GnssHal::Comm>& comm,
                                                std::unique_ptr<GnssHal::Logger>& logger,
                                                std::unique_ptr<GnssHal::NvStorage>& nvStorage,
                                                std::unique_ptr<GnssHal::Extensions>& extensions,
                                                std::unique_ptr<gnss::Emergency::Supl::ConnectionManager>& supl,
                                                std::function<void(gnss::Result)> result);
// The interface version the library was built against (Device::kInterfaceVersion).
using GetGnssDeviceVersionFunction = int (*)();
// Text for the log; may return null.
using GetVersionStringFunction = const char* (*)();

}  // namespace gnss::library
