/*
 * Passes provider calls on to the font framework and applies what comes back to the calling
 * process before the caller hears of it. The callbacks capture locals and parameters by reference,
 * which depends on the framework running them before its calls return.
 */
#include "fonts/glyphkeeper/Shared/FontProviderFunctions.h"

#include "platform/fontframework/FileURL.h"
#include "platform/fontframework/FontProviderManager.h"
#include "platform/fontframework/GlyphcastDaemonManager.h"
#include "platform/fontframework/VJFont.h"

using platform::Array;
using platform::Dictionary;
using platform::Value;
using namespace platform::fonts;

namespace glyphcast {

void OZFontProviderRegisterFonts(const Array& fontInfos, bool enabled, const FontProviderErrorsCompletion& completion) {
  FontProviderManager::registerFonts(fontInfos, enabled, [&](const Array& errors, const Dictionary& info) {
    // Applied ahead of the completion, so code in the completion already finds this process
    // updated.
    VJFontProcessRegistrationInfoForFontProvider(info);
    if (completion) completion(errors);
  });
}

void OZFontProviderUnregisterFonts(const Array& fontInfos, const FontProviderErrorsCompletion& completion) {
  FontProviderManager::unregisterFonts(fontInfos, [&](const Array& errors, const Dictionary& info) {
    VJFontProcessRegistrationInfoForFontProvider(info);
    if (completion) completion(errors);
  });
}

void OZFontProviderRegisteredFontsInfo(const std::function<void(const std::optional<Array>&)>& completion) {
  FontProviderManager::registeredFontsInfo(completion);
}

void OZFontProviderRequestFonts(const Array& fontNames, const std::function<void(const Array&)>& completion) {
  if (fontNames.empty()) {
    if (completion) completion(Array{});
    return;
  }
  // The reply is dropped, so the empty array tells the caller nothing about which names were
  // found.
  VJFontRequestUserFonts(fontNames, [&](const Dictionary&) {
    if (completion) completion(Array{});
  });
}

bool OZFontProviderSynchronizeFontAsset(const std::string& assetURL) {
  if (!VJFontUserFontsAvailable()) return false;
  std::optional<std::string> path = pathFromFileURL(assetURL);
  if (!path || path->empty()) return false;
  // Stays false if the callback does not run.
  bool result = false;
  GlyphcastDaemonManager::sharedManager().synchronizeFontAssets(Array{Value(*path)}, [&](bool ok, const Value& info) {
    result = ok;
    // Depends on the reply being a dictionary and not on `ok`, so this process may be updated even
    // when the function returns false.
    if (info.isDictionary()) VJFontSetupForUserInstalledFonts(info.dictionaryValue());
  });
  return result;
}

}  // namespace glyphcast
