/*
 * Sends the dialog request to the shared UI agent client and turns its callback into a settled
 * promise.
 */
#include "consentd/Mercuvo/PVMSystemAlertDialogTask.h"

#include "consentd/Mercuvo/UIAgentClient.h"
#include "consentd/Mercuvo/UIAgentProtocol.h"

namespace consentd {

PVMPromise<PVMDialogResult>::Ptr PVMSystemAlertDialogTask::present() const {
  auto promise = PVMPromise<PVMDialogResult>::make();
  UIAgentClient::shared().request(
      kUIAgentKindSystemAlert, fRequest.toValue().dictionaryValue(),
      [promise](std::optional<platform::Dictionary> result, std::optional<KJError> error) {
        if (error) {
          promise->finishWithError(*error);
          return;
        }
        // A missing or non-string identifier still counts as success, giving a dialog result
        // without a selected action.
        const platform::Value* selected = result->find("selectedActionIdentifier");
        promise->finishWithResult(PVMDialogResult(selected && selected->isString()
                                                      ? std::optional<std::string>(selected->stringValue())
                                                      : std::nullopt));
      });
  return promise;
}

}  // namespace consentd
