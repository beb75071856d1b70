#pragma once

#include "platform/log/Log.h"

namespace consentd {

// The Nodwell framework's log configurations: the daemon's, the framework's,
// the UI service's and the shared one, each a handle of subsystem "com.orvane.Nodwell".
// Every message begins with the sending class's name and ": "; failures go
// at error level, everything else at default level. Any thread.
class KJLogConfig {
 public:
  static const platform::log::Handle& sharedDaemonConfig();
  static const platform::log::Handle& sharedFrameworkConfig();
  static const platform::log::Handle& sharedConfig();
  // The UI service's configuration (category "UIService").
  static const platform::log::Handle& sharedUIServiceConfig();
};

// The media-services framework's own log (subsystem "com.orvane.Mercuvo").
const platform::log::Handle& mercuvoLog();

}  // namespace consentd
