#pragma once

#include "consentd/Daemon/Request.h"
#include "consentd/Mercuvo/PVMTask.h"

namespace consentd {

// What a tap on a request notification does on the requester's device.
// Dismisses the tapped answer's notification; always succeeds.
// Threads: perform() from any thread; the body runs on a task thread.
class RequesterLocalNotificationTask : public PVMTask {
 public:
  explicit RequesterLocalNotificationTask(Request request) : fRequest(std::move(request)) {}

  const Request& request() const { return fRequest; }
  PVMBinaryPromise::Ptr perform() override;

 private:
  const Request fRequest;
};

}  // namespace consentd
