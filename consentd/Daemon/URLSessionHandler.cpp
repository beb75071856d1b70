#include "consentd/Daemon/URLSessionHandler.h"

#include "consentd/Daemon/DialogPresenter.h"
#include "consentd/Nodwell/KJLogConfig.h"

namespace consentd {

URLSessionHandler& URLSessionHandler::sharedHandler() {
  static URLSessionHandler* handler = new URLSessionHandler();
  return *handler;
}

void URLSessionHandler::handleDialogRequest(PVMURLSession&, uint64_t, const PVMDialogRequest& request,
                                            DialogCompletion completion) {
  KJLogConfig::sharedDaemonConfig().notice("%{public}s: Handling dialog request: %{public}s", "URLSessionHandler",
                                           request.description().c_str());
  DialogPresenter::presentDialogRequest(request, std::move(completion));
}

}  // namespace consentd
