// accessoryprobe's entry point: the extension host loads this module and
// makes one controller per diagnostics test.
#include "platform/extensionhost/ExtensionContext.h"
#include "services/accessoryprobe/FlashjackControllerHardwareAuthenticationController.h"

QN_EXTENSION_ENTRY(context) {
  return platform::extensionhost::QNExtensionMain(
      *context, [] { return std::make_shared<FlashjackControllerHardwareAuthenticationController>(); });
}
