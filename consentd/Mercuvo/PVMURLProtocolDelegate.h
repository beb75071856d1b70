#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "consentd/Mercuvo/PVMDialog.h"
#include "consentd/Nodwell/KJError.h"

namespace consentd {

class PVMURLSession;

// What a session asks of its delegate while a data task runs.
class PVMURLProtocolDelegate {
 public:
  using DialogCompletion = std::function<void(std::optional<PVMDialogResult>, std::optional<KJError>)>;

  virtual ~PVMURLProtocolDelegate() = default;

  // The server asked for a dialog during the task `taskIdentifier`. The
  // delegate shows it and calls the completion once, from any thread; the
  // task finishes after that. Called on a task thread.
  virtual void handleDialogRequest(PVMURLSession& session, uint64_t taskIdentifier,
                                   const PVMDialogRequest& request, DialogCompletion completion) = 0;
};

}  // namespace consentd
