#pragma once

#include "consentd/Mercuvo/PVMTask.h"

namespace consentd {

// Takes this device out of the requester role: the requester flag cleared,
// the request store emptied, answers' notifications dismissed.
// Never fails. Threads: perform() from any thread; the body runs on a task thread.
class ResetRequesterAccountTask : public PVMTask {
 public:
  PVMBinaryPromise::Ptr perform() override;
};

}  // namespace consentd
