#pragma once

#include "platform/log/Log.h"

// The diagnostics support library's log handles of this extension.
namespace accessoryprobe {
inline const platform::log::Handle& testLog() { return platform::log::handle("com.orvane.Probeweave", "Test"); }
inline const platform::log::Handle& registryLog() {
  return platform::log::handle("com.orvane.Probeweave", "Registry");
}
}  // namespace accessoryprobe
