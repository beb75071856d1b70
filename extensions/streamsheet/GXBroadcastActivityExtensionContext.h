#pragma once

#include <memory>

#include "extensions/streamsheet/Platform/Capturio.h"

// The extension's context: the platform's context that adopts the vendor
// protocol of the auxiliary connection. Safe to use from any thread.
class GXBroadcastActivityExtensionContext final : public streamsheet::QNExtensionContext,
                                                  public streamsheet::GXBroadcastActivityCommunicationProtocol {
 public:
  using QNExtensionContext::QNExtensionContext;
  // Names of the auxiliary connection's interfaces.
  static const char* _extensionAuxiliaryVendorProtocol() { return "GXBroadcastActivityCommunicationProtocol"; }
  static const char* _extensionAuxiliaryHostProtocol() { return "GXBroadcastActivityCommunicationHostProtocol"; }
  // The host's object; null (and "error calling extension" logged) when the
  // auxiliary connection is broken.
  std::shared_ptr<streamsheet::GXBroadcastActivityCommunicationHostProtocol> extensionObjectProxy() const;
};
