#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/core/Value.h"

// The provider-side functions: thin wrappers over the font framework that
// run in the calling process (a provider app, or the font daemon's clients).
// Every completion has run when the function returns. Any thread.
namespace glyphcast {

using FontProviderErrorsCompletion = std::function<void(const platform::Array& errors)>;

// Registers or unregisters the caller's fonts (FontProviderManager) and
// applies the registration info to this process.
void OZFontProviderRegisterFonts(const platform::Array& fontInfos, bool enabled,
                                 const FontProviderErrorsCompletion& completion);
void OZFontProviderUnregisterFonts(const platform::Array& fontInfos, const FontProviderErrorsCompletion& completion);
// Forwards to FontProviderManager::registeredFontsInfo.
void OZFontProviderRegisteredFontsInfo(const std::function<void(const std::optional<platform::Array>&)>& completion);
// With no names the completion gets an empty array at once; otherwise the
// font daemon is asked, its reply ignored, and the completion gets an empty
// array.
void OZFontProviderRequestFonts(const platform::Array& fontNames,
                                const std::function<void(const platform::Array&)>& completion);
// Has the font daemon register the downloaded font asset at `assetURL` (a
// file URL) and sets this process up with the reply; false when user fonts
// are unavailable, the URL has no path, or the daemon said so.
bool OZFontProviderSynchronizeFontAsset(const std::string& assetURL);

}  // namespace glyphcast
