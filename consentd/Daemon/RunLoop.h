#pragma once

#include <cstdint>
#include <optional>

#include "consentd/Nodwell/KJError.h"

namespace consentd {

// The process's main loop: start-up, then the main run loop in slices until
// the daemon has been idle for a whole slice (no open connection, no task
// started or running) and its queued store writes are on disk.
// Threads: the main thread only.
class RunLoop {
 public:
  virtual ~RunLoop() = default;
  void runUntilIdleExit();
  // Base: succeeds.
  virtual bool performStartupWithError(std::optional<KJError>* error);

  // 15 s, or CONSENTD_RUN_SLICE_MS when set (tests).
  static uint64_t sliceNs();

 protected:
  void _run();
};

// The daemon's start-up: the start-up task, waited for.
class DaemonRunLoop : public RunLoop {
 public:
  bool performStartupWithError(std::optional<KJError>* error) override;
};

}  // namespace consentd
