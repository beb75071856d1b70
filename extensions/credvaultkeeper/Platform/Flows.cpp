/*
 * Keeps sign-in and sign-out flows pending until finish is called on them. Starting a flow stores
 * its arguments and completion under the controller's own mutex, then adds a weak pointer to the
 * shared recorder under the recorder's mutex. The two locks are never held together, so they
 * cannot deadlock.
 */
#include "extensions/credvaultkeeper/Platform/Flows.h"

namespace credvault {

RVFlowRecorder& RVFlowRecorder::shared() {
  // Allocated once and never freed, so a controller used while the process exits still finds it.
  static auto* recorder = new RVFlowRecorder;
  return *recorder;
}

std::mutex& RVFlowRecorder::mutex() {
  static auto* m = new std::mutex;
  return *m;
}

void RVFlowRecorder::reset() {
  std::lock_guard lock(mutex());
  shared() = RVFlowRecorder{};
}

RVSignInFlowController::RVSignInFlowController() {
  std::lock_guard lock(RVFlowRecorder::mutex());
  ++RVFlowRecorder::shared().signInControllersMade;
}

void RVSignInFlowController::signInWithKeysteadAuthenticationResults(platform::Dictionary results,
                                                                     Completion completion) {
  {
    std::lock_guard lock(fMutex);
    fResults = std::move(results);
    fCompletion = std::move(completion);
    fStarted = true;
  }
  std::lock_guard lock(RVFlowRecorder::mutex());
  // Yields an empty pointer when no shared_ptr owns the controller, so such a flow could not be
  // found again.
  RVFlowRecorder::shared().signIns.push_back(weak_from_this());
}

bool RVSignInFlowController::started() const {
  std::lock_guard lock(fMutex);
  return fStarted;
}

void RVSignInFlowController::finish(bool success, std::shared_ptr<KDAccount> account, std::optional<QNError> error) {
  Completion completion;
  {
    std::lock_guard lock(fMutex);
    // Moved out under the lock and called after it is released: a second finish finds nothing to
    // call, and the completion may drop the last reference to this controller.
    completion = std::move(fCompletion);
    fCompletion = nullptr;
  }
  if (completion) completion(success, std::move(account), std::move(error));
}

RVSignOutFlowController::RVSignOutFlowController() {
  std::lock_guard lock(RVFlowRecorder::mutex());
  ++RVFlowRecorder::shared().signOutControllersMade;
}

void RVSignOutFlowController::signOutOrvaneAccount(std::shared_ptr<KDAccount> account, Completion completion) {
  {
    std::lock_guard lock(fMutex);
    fAccount = std::move(account);
    fCompletion = std::move(completion);
  }
  std::lock_guard lock(RVFlowRecorder::mutex());
  RVFlowRecorder::shared().signOuts.push_back(weak_from_this());
}

std::shared_ptr<KDAccount> RVSignOutFlowController::account() const {
  std::lock_guard lock(fMutex);
  return fAccount;
}

void RVSignOutFlowController::finish(bool success, std::optional<QNError> error) {
  Completion completion;
  {
    std::lock_guard lock(fMutex);
    completion = std::move(fCompletion);
    fCompletion = nullptr;
  }
  if (completion) completion(success, std::move(error));
}

}  // namespace credvault
