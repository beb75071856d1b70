#pragma once

#include "consentd/Mercuvo/PVMTask.h"

namespace consentd {

// Takes this device out of the approver role: the approver flag cleared, the
// biometric opt-in and token reset, pending requests' notifications dismissed.
// Never fails. Threads: perform() from any thread; the body runs on a task thread.
class ResetApproverAccountTask : public PVMTask {
 public:
  PVMBinaryPromise::Ptr perform() override;
};

}  // namespace consentd
