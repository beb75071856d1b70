/*
 * Passes each call on to the daemon's standard defaults and keeps no copy, so a setter is seen by
 * its getter only while both spell the key alike. The development-environment flag is read here
 * and not written.
 */
#include "consentd/Nodwell/KJDefaults.h"

#include "consentd/Daemon/DaemonDefaults.h"

namespace consentd {

bool KJDefaults::isRequester() { return DaemonDefaults::standard().boolValue("isRequester"); }
void KJDefaults::setIsRequester(bool value) { DaemonDefaults::standard().setValue("isRequester", platform::Value(value)); }
bool KJDefaults::isApprover() { return DaemonDefaults::standard().boolValue("isApprover"); }
void KJDefaults::setIsApprover(bool value) { DaemonDefaults::standard().setValue("isApprover", platform::Value(value)); }
bool KJDefaults::HBXDevelopmentEnvironment() {
  return DaemonDefaults::standard().boolValue("HBXDevelopmentEnvironment");
}

}  // namespace consentd
