#pragma once

#include <memory>

#include "extensions/signonplug/Platform/Signway.h"
#include "extensions/signonplug/RYWebAuthorizationController.h"
#include "platform/extensionhost/ExtensionContext.h"

// The extension's principal class: receives the single-sign-on framework's
// requests and hands each to its one web authorization controller.
// The framework calls it on the host's main queue.
class SignonplugViewController final : public platform::extensionhost::PrincipalObject,
                                       public signonplug::UQAuthorizationProviderExtensionRequestHandler {
 public:
  SignonplugViewController();

  // The view's background is clear once the view is loaded (the page is the
  // only thing the user sees).
  void viewDidLoad();
  bool viewBackgroundIsClear() const { return fBackgroundClear; }

  void beginAuthorizationWithRequest(std::shared_ptr<signonplug::UQExtensionAuthorizationRequest> request) override;
  void cancelAuthorizationWithRequest(std::shared_ptr<signonplug::UQExtensionAuthorizationRequest> request) override;

  const std::shared_ptr<RYWebAuthorizationController>& proxy() const { return fProxy; }

 private:
  std::shared_ptr<RYWebAuthorizationController> fProxy;
  bool fBackgroundClear = false;
};
