#pragma once

#include <cstdint>
#include <string>

#include "consentd/Mercuvo/PVMTask.h"

namespace consentd {

// Sends the approver's answer (action 0 approves, any other declines) with
// a biometric token or a typed password. A refused answer that carried a
// token drops the token and is sent once more by password; that second
// attempt is the last. When the answer cannot be delivered, the request's
// notification, if it was on show, comes back silently.
// Threads: perform() from any thread; the body runs on a task thread and
// waits for the user without a time limit.
class UpdateRequestTask : public PVMTask {
 public:
  UpdateRequestTask(std::string requestIdentifier, int64_t action);

  const std::string& requestIdentifier() const { return fRequestIdentifier; }
  int64_t action() const { return fAction; }
  PVMBinaryPromise::Ptr perform() override;

 private:
  std::optional<KJError> _attempt(bool* refusedWithToken);

  const std::string fRequestIdentifier;
  const int64_t fAction;
};

}  // namespace consentd
