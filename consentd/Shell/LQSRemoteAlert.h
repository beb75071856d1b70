#pragma once

#include <memory>
#include <string>

#include "platform/core/Value.h"

namespace consentd {

// A remote alert: a view controller of a separate user-interface service.
struct LQSRemoteAlertDefinition {
  LQSRemoteAlertDefinition(std::string serviceName, std::string viewControllerClassName)
      : serviceName(std::move(serviceName)), viewControllerClassName(std::move(viewControllerClassName)) {}
  std::string serviceName;
  std::string viewControllerClassName;
};

// What the alert's service is given when it is configured.
struct LQSRemoteAlertConfigurationContext {
  platform::Dictionary userInfo;
};

// A handle on a remote alert the UI agent agreed to show ("remoteAlert" and
// "remoteAlertActivate" of the UI agent protocol).
//
// Threads: any thread but the UI agent client's queue; newHandle blocks for
// the agent's answer.
class LQSRemoteAlertHandle {
 public:
  // A handle, or nullptr when the agent does not serve the definition's
  // service or is not there.
  static std::shared_ptr<LQSRemoteAlertHandle> newHandleWithDefinition(
      const LQSRemoteAlertDefinition& definition, const LQSRemoteAlertConfigurationContext& context);

  explicit LQSRemoteAlertHandle(std::string identifier) : fIdentifier(std::move(identifier)) {}
  const std::string& identifier() const { return fIdentifier; }
  // Shows the alert (no activation context); returns at once.
  void activate() const;

 private:
  std::string fIdentifier;
};

}  // namespace consentd
