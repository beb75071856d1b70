#pragma once

#include "consentd/Daemon/Request.h"
#include "consentd/Mercuvo/PVMTask.h"

namespace consentd {

// What a tap on a request notification does on the approver's device.
// Opens the tapped pending request as the product page; fails with the presenter's error.
// Threads: perform() from any thread; the body runs on a task thread.
class ApproverLocalNotificationTask : public PVMTask {
 public:
  explicit ApproverLocalNotificationTask(Request request) : fRequest(std::move(request)) {}

  const Request& request() const { return fRequest; }
  PVMBinaryPromise::Ptr perform() override;

 private:
  const Request fRequest;
};

}  // namespace consentd
