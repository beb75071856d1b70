#include "extensions/signonplug/SignonplugViewController.h"

SignonplugViewController::SignonplugViewController() : fProxy(std::make_shared<RYWebAuthorizationController>()) {}

void SignonplugViewController::viewDidLoad() { fBackgroundClear = true; }

void SignonplugViewController::beginAuthorizationWithRequest(
    std::shared_ptr<signonplug::UQExtensionAuthorizationRequest> request) {
  fProxy->beginAuthorizationWithRequest(std::move(request));
}

void SignonplugViewController::cancelAuthorizationWithRequest(
    std::shared_ptr<signonplug::UQExtensionAuthorizationRequest>) {
  signonplug::RYLogSystem().notice("SignonplugViewController cancelAuthorizationWithRequest called");
}
