#include "extensions/streamsheet/GXBroadcastActivityExtensionContext.h"

#include "platform/log/Log.h"

std::shared_ptr<streamsheet::GXBroadcastActivityCommunicationHostProtocol>
GXBroadcastActivityExtensionContext::extensionObjectProxy() const {
  return remoteObjectProxyWithErrorHandler([](streamsheet::QNError error) {
    if (streamsheet::gxLogLevel() < 3)
      platform::log::handle("", "").error(" [ERROR] %{public}s:%d error calling extension - %i",
                                          "GXBroadcastActivityExtensionContext.extensionObjectProxy (block)",
                                          __LINE__, int(error.code));
  });
}
