#pragma once

#include <optional>
#include <string>

#include "consentd/Mercuvo/PVMTask.h"
#include "platform/core/Value.h"

namespace consentd {

// On the requester's device: forgets the answered request once its details
// were fetched, shows the answer and, for an approval, tells the extension.
// Threads: perform() from any thread; the body runs on a task thread and
// blocks on the server call.
class RequesterRemoteNotificationTask : public PVMTask {
 public:
  explicit RequesterRemoteNotificationTask(platform::Value payload);

  const platform::Value& payload() const { return fPayload; }
  std::optional<std::string> requestIdentifier() const;
  int64_t requestStatus() const;
  PVMBinaryPromise::Ptr perform() override;

 private:
  const platform::Value fPayload;
};

}  // namespace consentd
