/*
 * Shows a remote alert in two steps through the UI agent client. The first request waits for the
 * agent to name a handle, and activate() later sends that name back without waiting for the
 * result.
 */
#include "consentd/Shell/LQSRemoteAlert.h"

#include "consentd/Mercuvo/UIAgentClient.h"
#include "consentd/Mercuvo/UIAgentProtocol.h"

namespace consentd {

std::shared_ptr<LQSRemoteAlertHandle> LQSRemoteAlertHandle::newHandleWithDefinition(
    const LQSRemoteAlertDefinition& definition, const LQSRemoteAlertConfigurationContext& context) {
  auto answer = UIAgentClient::shared().requestAndWait(
      kUIAgentKindRemoteAlert, platform::Dictionary{{"serviceName", definition.serviceName},
                                                    {"viewControllerClassName", definition.viewControllerClassName},
                                                    {"userInfo", platform::Value(context.userInfo)}});
  if (!answer) return nullptr;
  const platform::Value* handle = answer->find("handle");
  // No answer, a handle of another type and an empty one all give nullptr, so a handle made here
  // has a non-empty identifier.
  if (!handle || !handle->isString() || handle->stringValue().empty()) return nullptr;
  return std::make_shared<LQSRemoteAlertHandle>(handle->stringValue());
}

void LQSRemoteAlertHandle::activate() const {
  // The empty callback discards the reply, so the caller does not learn whether the alert
  // appeared.
  UIAgentClient::shared().request(kUIAgentKindRemoteAlertActivate, platform::Dictionary{{"handle", fIdentifier}},
                                  [](auto, auto) {});
}

}  // namespace consentd
