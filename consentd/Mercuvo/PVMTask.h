#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "consentd/Mercuvo/PVMPromise.h"
#include "consentd/Nodwell/KJError.h"

namespace consentd {

// The media-services task: one unit of work, made per use and never reused.
// Subclasses implement perform() by handing their body to
// performBinaryTaskWithBlock(). Hold tasks by shared_ptr (make_shared): a
// running body keeps its task alive.
//
// Threads: perform() may be called from any thread and returns at once; the
// body runs on a task thread (PVMTaskPool), where it may block on promises.
class PVMTask : public std::enable_shared_from_this<PVMTask> {
 public:
  // A body returns nullopt for success or the error it failed with.
  using Body = std::function<std::optional<KJError>()>;

  virtual ~PVMTask() = default;

  // Starts the task; the promise settles when the body has returned.
  virtual PVMBinaryPromise::Ptr perform() = 0;

 protected:
  PVMTask() = default;
  // Runs `body` on a task thread and gives its outcome as a binary promise.
  PVMBinaryPromise::Ptr performBinaryTaskWithBlock(Body body);
};

}  // namespace consentd
