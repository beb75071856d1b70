// The messages extension's entry point: hands control to the extension main
// with the principal class.
#include "extensions/gifpicker/FindsendController.h"

QN_EXTENSION_ENTRY(context) {
  return platform::extensionhost::QNExtensionMain(*context, [context] {
    auto controller = std::make_shared<ZCVMessagesAppViewController>(findsend::MainScheduler::platformMain(),
                                                                     context->bundleIdentifier());
    controller->awakeFromNib();
    return controller;
  });
}
