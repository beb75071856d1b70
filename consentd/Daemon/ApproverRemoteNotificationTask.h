#pragma once

#include <optional>
#include <string>

#include "consentd/Mercuvo/PVMTask.h"
#include "platform/core/Value.h"

namespace consentd {

// On the approver's device: shows a new request fetched from the server, or
// takes away the notification of a request answered elsewhere.
// Threads: perform() from any thread; the body runs on a task thread and
// blocks on the server call.
class ApproverRemoteNotificationTask : public PVMTask {
 public:
  explicit ApproverRemoteNotificationTask(platform::Value payload);

  const platform::Value& payload() const { return fPayload; }
  std::optional<std::string> requestIdentifier() const;
  int64_t requestStatus() const;
  PVMBinaryPromise::Ptr perform() override;

 private:
  const platform::Value fPayload;
};

}  // namespace consentd
