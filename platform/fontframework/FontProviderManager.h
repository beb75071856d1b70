#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/core/Value.h"

// The font framework's class for a provider app's own fonts (stand-in).
//
// The calling process is the provider: its identifier is its signing
// identifier in the identity registry. Registering and unregistering go to
// the installation service through OZGlyphkeeper (the process must be
// admitted there); the completion receives the service's errors and, as the
// registration info, the change dictionary ({} when there is none). Every
// completion has run when the call returns.
//
// Threads: any thread.
namespace platform::fonts {

class FontProviderManager {
 public:
  using Completion = std::function<void(const Array& errors, const Dictionary& registrationInfo)>;

  static void registerFonts(const Array& fontInfos, bool enabled, const Completion& completion);
  static void unregisterFonts(const Array& fontInfos, const Completion& completion);
  // The records of the provider's registered, enabled fonts (nullopt when
  // refused or unreachable).
  static void registeredFontsInfo(const std::function<void(const std::optional<Array>&)>& completion);
  // The calling process's signing identifier ("" when it has none).
  static std::string providerIdentifier();
};

}  // namespace platform::fonts
