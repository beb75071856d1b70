#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "extensions/credvaultkeeper/Platform/Accounts.h"
#include "extensions/credvaultkeeper/Platform/Basekit.h"
#include "platform/core/Value.h"

// The account framework's sign-in and sign-out flow controllers, as this
// system's stand-in. A started flow waits until someone (a test) finishes it
// through RVFlowRecorder, from any thread; every controller made is recorded
// weakly, so its lifetime can be watched.
namespace credvault {

class RVSignInFlowController : public std::enable_shared_from_this<RVSignInFlowController> {
 public:
  using Completion = std::function<void(bool success, std::shared_ptr<KDAccount> account, std::optional<QNError> error)>;

  RVSignInFlowController();
  void setShouldAutomaticallySaveSignInResults(bool save) { fAutoSave = save; }
  void setCdpUIProvider(std::shared_ptr<QNObject> provider) { fCdpUIProvider = std::move(provider); }
  // Held weakly, as delegates are.
  void setDelegate(const std::shared_ptr<QNObject>& delegate) { fDelegate = delegate; }
  void signInWithKeysteadAuthenticationResults(platform::Dictionary results, Completion completion);

  bool shouldAutomaticallySaveSignInResults() const { return fAutoSave; }
  const std::shared_ptr<QNObject>& cdpUIProvider() const { return fCdpUIProvider; }
  std::shared_ptr<QNObject> delegate() const { return fDelegate.lock(); }
  const platform::Dictionary& authenticationResults() const { return fResults; }
  bool started() const;
  // Ends the flow with the result: calls the completion once. The controller
  // may be gone when this returns.
  void finish(bool success, std::shared_ptr<KDAccount> account, std::optional<QNError> error);

 private:
  mutable std::mutex fMutex;
  bool fAutoSave = false;
  std::shared_ptr<QNObject> fCdpUIProvider;
  std::weak_ptr<QNObject> fDelegate;
  platform::Dictionary fResults;
  Completion fCompletion;
  bool fStarted = false;
};

class RVSignOutFlowController : public std::enable_shared_from_this<RVSignOutFlowController> {
 public:
  using Completion = std::function<void(bool success, std::optional<QNError> error)>;

  RVSignOutFlowController();
  void setDelegate(const std::shared_ptr<QNObject>& delegate) { fDelegate = delegate; }
  void signOutOrvaneAccount(std::shared_ptr<KDAccount> account, Completion completion);

  std::shared_ptr<QNObject> delegate() const { return fDelegate.lock(); }
  std::shared_ptr<KDAccount> account() const;
  void finish(bool success, std::optional<QNError> error);

 private:
  mutable std::mutex fMutex;
  std::weak_ptr<QNObject> fDelegate;
  std::shared_ptr<KDAccount> fAccount;
  Completion fCompletion;
};

// The flows started in this process, in order (weakly held), and the number
// of controllers made. A controller must be owned by a shared_ptr when started.
struct RVFlowRecorder {
  std::vector<std::weak_ptr<RVSignInFlowController>> signIns;
  std::vector<std::weak_ptr<RVSignOutFlowController>> signOuts;
  int signInControllersMade = 0;
  int signOutControllersMade = 0;
  static RVFlowRecorder& shared();
  static std::mutex& mutex();
  static void reset();
};

}  // namespace credvault
