#pragma once

#include "consentd/Mercuvo/PVMTask.h"

namespace consentd {

// Brings up, in this order, the IPC listener, the notification center and
// the push connection. Threads: the body runs on a task thread while the
// main thread waits for it.
class DaemonStartupTask : public PVMTask {
 public:
  PVMBinaryPromise::Ptr perform() override;
};

}  // namespace consentd
