#pragma once

#include "consentd/Mercuvo/PVMURLProtocolDelegate.h"

namespace consentd {

// The delegate of the daemon's URL session: shows the dialogs the server
// asks for as system alerts (DialogPresenter). One per process; its method
// runs on the session's task threads.
class URLSessionHandler : public PVMURLProtocolDelegate {
 public:
  static URLSessionHandler& sharedHandler();

  void handleDialogRequest(PVMURLSession& session, uint64_t taskIdentifier, const PVMDialogRequest& request,
                           DialogCompletion completion) override;

 private:
  URLSessionHandler() = default;
};

}  // namespace consentd
