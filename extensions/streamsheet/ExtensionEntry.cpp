// The extension's entry point: hands control to the extension main with the
// principal class, whose interface work runs on the host's main queue.
#include "extensions/streamsheet/GXBroadcastActivityExtensionViewController.h"

QN_EXTENSION_ENTRY(context) {
  return platform::extensionhost::QNExtensionMain(*context, [context] {
    return std::make_shared<GXBroadcastActivityExtensionViewController>(
        [context](std::function<void()> task) { context->performOnMain(std::move(task)); },
        context->bundleIdentifier());
  });
}
