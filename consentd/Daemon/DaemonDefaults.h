#pragma once

#include "platform/prefs/Store.h"

namespace consentd {

// The daemon's standard user defaults ("biometricsState",
// "previousLocalApprovalUsername"): the process's standard preferences
// store, or the store a test installed. Any thread.
class DaemonDefaults {
 public:
  static platform::prefs::Store& standard();
  // Installs `store` in place of the standard one (nullptr: back to the
  // standard). The store must outlive its use.
  static void setStoreForTesting(platform::prefs::Store* store);
};

}  // namespace consentd
