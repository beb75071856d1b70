#pragma once

#include <cstddef>

namespace consentd {

// Process-wide settings of the media-services framework that live only as
// long as the process. Any thread.
class PVMEphemeralDefaults {
 public:
  // How many requests the session's request log keeps (default 100).
  static size_t harLoggingItemLimit();
  static void setHARLoggingItemLimit(size_t limit);
};

}  // namespace consentd
