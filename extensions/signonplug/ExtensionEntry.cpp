// The extension's entry point: hands control to the extension main with the
// principal class.
#include "extensions/signonplug/SignonplugViewController.h"

QN_EXTENSION_ENTRY(context) {
  return platform::extensionhost::QNExtensionMain(*context, [] {
    auto controller = std::make_shared<SignonplugViewController>();
    controller->viewDidLoad();
    return controller;
  });
}
