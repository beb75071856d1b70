#pragma once

#include "platform/log/Log.h"

namespace platform::system {

// The log handle of this library ("com.lumaro.platform", "system").
inline const platform::log::Handle& systemLog() {
  return platform::log::handle("com.lumaro.platform", "system");
}

}  // namespace platform::system
