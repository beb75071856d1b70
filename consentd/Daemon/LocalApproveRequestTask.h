#pragma once

#include <string>

#include "consentd/Mercuvo/PVMTask.h"

namespace consentd {

class RequestStore;

// The in-person approval: a parent approves, on the requester's device, the
// request this device posted for a catalogue item, with their own password.
// The request stays in the store; the push that reports the approval
// removes it.
// Threads: perform() from any thread; the body runs on a task thread and
// waits for the user without a time limit.
class LocalApproveRequestTask : public PVMTask {
 public:
  explicit LocalApproveRequestTask(std::string itemIdentifier);
  // Over another request store (tests); it must outlive the task.
  LocalApproveRequestTask(std::string itemIdentifier, RequestStore& store);

  const std::string& itemIdentifier() const { return fItemIdentifier; }
  PVMBinaryPromise::Ptr perform() override;

 private:
  const std::string fItemIdentifier;
  RequestStore* fStore;
};

}  // namespace consentd
