/*
 * Asks the log platform for a handle on each call and stores none. The class's handles share one
 * subsystem and differ by category alone; "Default" also exists under the media-services
 * subsystem, where it is a different log.
 */
#include "consentd/Nodwell/KJLogConfig.h"

namespace consentd {

const platform::log::Handle& KJLogConfig::sharedDaemonConfig() {
  return platform::log::handle("com.orvane.Nodwell", "Daemon");
}

const platform::log::Handle& KJLogConfig::sharedFrameworkConfig() {
  return platform::log::handle("com.orvane.Nodwell", "Framework");
}

const platform::log::Handle& KJLogConfig::sharedConfig() {
  return platform::log::handle("com.orvane.Nodwell", "Default");
}

const platform::log::Handle& KJLogConfig::sharedUIServiceConfig() {
  return platform::log::handle("com.orvane.Nodwell", "UIService");
}

const platform::log::Handle& mercuvoLog() { return platform::log::handle("com.orvane.Mercuvo", "Default"); }

}  // namespace consentd
