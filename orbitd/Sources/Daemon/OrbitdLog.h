#pragma once

#include "platform/log/Log.h"

// orbitd's log handles: subsystem "com.orvane.orbitd" with its four
// categories. Process-wide, safe to use from any thread.
namespace orbitd::log {

inline constexpr const char* kSubsystem = "com.orvane.orbitd";

inline const platform::log::Handle& general() { return platform::log::handle(kSubsystem, "general"); }
inline const platform::log::Handle& warning() { return platform::log::handle(kSubsystem, "Warning"); }
inline const platform::log::Handle& device() { return platform::log::handle(kSubsystem, "device"); }
inline const platform::log::Handle& nmea() { return platform::log::handle(kSubsystem, "NMEA"); }

}  // namespace orbitd::log
