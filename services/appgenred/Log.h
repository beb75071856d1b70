/*
 * Gives the service's code its log handles; two of them share one subsystem name and differ by
 * category.
 */
#pragma once

#include "platform/log/Log.h"

namespace appgenred {

inline constexpr const char* kLogSubsystem = "com.orvane.appgenred";
inline const platform::log::Handle& serviceLog() { return platform::log::handle(kLogSubsystem, "service"); }
inline const platform::log::Handle& lookupLog() { return platform::log::handle(kLogSubsystem, "wareportlookup"); }
inline const platform::log::Handle& defaultLog() { return platform::log::handle("", ""); }

}  // namespace appgenred
