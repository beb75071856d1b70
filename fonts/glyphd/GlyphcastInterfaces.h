#pragma once

#include "platform/ipc/Interface.h"

// The remote interfaces of the font daemon "com.orvane.glyphd". Each is
// built once, on first use, and shared (const) between threads.
namespace glyphd {

inline constexpr const char* kGlyphdServiceName = "com.orvane.glyphd";

// `GlyphcastNetloomSupportProtocol`: checkinForNetloomProcess:reply:,
// sendFonts:reply:.
const platform::ipc::Interface& glyphcastNetloomSupportProtocol();
// The sandbox stand-in's channel for read extensions:
// consumeReadExtension:path:reply: (token data, file path or null; reply: a
// read-only descriptor, or null when refused).
const platform::ipc::Interface& glyphcastSandboxExtensionProtocol();
// `GlyphcastDaemonProtocol`: `GlyphcastProtocol` and the two above.
const platform::ipc::Interface& glyphcastDaemonProtocol();
// `GlyphcastClientProtocol` (sent to checked-in clients):
// fontAddedInfo:addedURLStrings:removedURLStrings:, one-way.
const platform::ipc::Interface& glyphcastClientProtocol();
// `GlyphcastNetloomSupportServerProtocol` (sent to a web-content process):
// ping: (reply: string), userInstalledFontsInfo:reply: (reply: nothing).
const platform::ipc::Interface& glyphcastNetloomSupportServerProtocol();

// `GlyphcastFontPickerClientSupportProtocol` (sent to a font picker's client
// app through its endpoint): ping:reply:, activateFontsForFontPickerClient:reply:.
const platform::ipc::Interface& glyphcastFontPickerClientSupportProtocol();

}  // namespace glyphd
