#pragma once

namespace consentd {

// The Nodwell framework's shared defaults: the device's roles ("isRequester",
// "isApprover") and the push environment flag ("HBXDevelopmentEnvironment"),
// in the daemon's standard defaults (DaemonDefaults). Any thread.
class KJDefaults {
 public:
  static bool isRequester();
  static void setIsRequester(bool value);
  static bool isApprover();
  static void setIsApprover(bool value);
  static bool HBXDevelopmentEnvironment();
};

}  // namespace consentd
