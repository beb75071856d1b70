/*
 * Describes the messages the font daemon exchanges with its peers: for each method, the kinds of
 * value its arguments and its reply may hold. The daemon's own protocol is put together from
 * smaller ones, so a method added to an adopted part shows up there too. A function-local static
 * holds each table, so the first caller builds it and concurrent first callers wait for that one
 * build.
 */
#include "fonts/glyphd/GlyphcastInterfaces.h"

#include "platform/fontframework/GlyphcastDaemonManager.h"

namespace glyphd {

namespace t = platform::ipc::types;
using platform::ipc::Interface;

const Interface& glyphcastNetloomSupportProtocol() {
  static const Interface interface = [] {
    Interface i("GlyphcastNetloomSupportProtocol");
    i.method("checkinForNetloomProcess:reply:", {t::kEndpoint}, {});
    i.method("sendFonts:reply:", {t::kPropertyList}, {});
    return i;
  }();
  return interface;
}

const Interface& glyphcastSandboxExtensionProtocol() {
  static const Interface interface = [] {
    Interface i("GlyphcastSandboxExtensionProtocol");
    i.method("consumeReadExtension:path:reply:", {t::kData, t::kString | t::kNull}, {t::kDescriptor});
    return i;
  }();
  return interface;
}

const Interface& glyphcastDaemonProtocol() {
  static const Interface interface = [] {
    Interface i("GlyphcastDaemonProtocol");
    i.adopt(platform::fonts::GlyphcastDaemonManager::glyphcastProtocolInterface());
    i.adopt(glyphcastNetloomSupportProtocol());
    i.adopt(glyphcastSandboxExtensionProtocol());
    return i;
  }();
  return interface;
}

const Interface& glyphcastClientProtocol() {
  static const Interface interface = [] {
    Interface i("GlyphcastClientProtocol");
    // With no third list the method has no reply at all; an empty third list, as in
    // userInstalledFontsInfo:reply:, declares a reply that carries no values.
    i.method("fontAddedInfo:addedURLStrings:removedURLStrings:",
             {t::kPropertyList | t::kNull, t::kPropertyList | t::kNull, t::kPropertyList | t::kNull});
    return i;
  }();
  return interface;
}

const Interface& glyphcastNetloomSupportServerProtocol() {
  static const Interface interface = [] {
    Interface i("GlyphcastNetloomSupportServerProtocol");
    i.method("ping:", {}, {t::kString});
    i.method("userInstalledFontsInfo:reply:", {t::kPropertyList | t::kNull}, {});
    return i;
  }();
  return interface;
}

}  // namespace glyphd
