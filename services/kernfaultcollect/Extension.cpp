// kernfaultcollect's entry point: the extension host loads this module and
// makes a YHPanicExtension for each diagnostics request session.
#include "platform/extensionhost/ExtensionContext.h"
#include "services/kernfaultcollect/YHPanicExtension.h"

QN_EXTENSION_ENTRY(context) {
  return platform::extensionhost::QNExtensionMain(*context, [] { return std::make_shared<YHPanicExtension>(); });
}
