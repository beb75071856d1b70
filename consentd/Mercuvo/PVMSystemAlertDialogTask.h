#pragma once

#include "consentd/Mercuvo/PVMDialog.h"
#include "consentd/Mercuvo/PVMPromise.h"

namespace consentd {

// Shows a dialog request as a system alert through the UI agent.
// present() may be called from any thread and returns at once; the promise
// settles on the UI agent client's queue with the user's choice, or with an
// error when no agent could show it.
class PVMSystemAlertDialogTask {
 public:
  explicit PVMSystemAlertDialogTask(PVMDialogRequest request) : fRequest(std::move(request)) {}
  PVMPromise<PVMDialogResult>::Ptr present() const;

 private:
  PVMDialogRequest fRequest;
};

}  // namespace consentd
