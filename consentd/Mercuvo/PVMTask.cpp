/*
 * Runs a task's body on the shared pool and settles a promise from what it returns.
 */
#include "consentd/Mercuvo/PVMTask.h"

namespace consentd {

PVMBinaryPromise::Ptr PVMTask::performBinaryTaskWithBlock(Body body) {
  auto promise = PVMBinaryPromise::make();
  // Unlike shared_from_this(), this gives null instead of throwing when no shared_ptr owns the
  // task.
  std::shared_ptr<PVMTask> self = weak_from_this().lock();
  PVMTaskPool::shared().async([self, promise, body = std::move(body)] {
    std::optional<KJError> error = body();
    if (error) promise->finishWithError(std::move(*error));
    else promise->finishWithResult(true);
  });
  return promise;
}

}  // namespace consentd
