#include "consentd/Daemon/ProductPagePresenter.h"

#include "consentd/Nodwell/KJLogConfig.h"
#include "consentd/Shell/LQSRemoteAlert.h"

namespace consentd {

bool ProductPagePresenter::presentRequest(const Request& request, std::optional<KJError>* error) {
  const auto& log = KJLogConfig::sharedDaemonConfig();
  LQSRemoteAlertDefinition definition(VLConnectionServiceName, "RemoteProductViewController");
  LQSRemoteAlertConfigurationContext context{request.compile().dictionaryValue()};
  std::shared_ptr<LQSRemoteAlertHandle> handle = LQSRemoteAlertHandle::newHandleWithDefinition(definition, context);
  if (handle) {
    log.notice("ProductPagePresenter: Presented request successfully. Request: %{public}s",
               request.description().c_str());
    handle->activate();
    return true;
  }
  log.error("ProductPagePresenter: Could not present request. Request: %{public}s", request.description().c_str());
  if (error) *error = KJError(0, "Could not present payload", "");
  return false;
}

}  // namespace consentd
