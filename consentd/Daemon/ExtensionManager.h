#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "consentd/ExtensionHost/AppExtension.h"
#include "consentd/Nodwell/KJError.h"
#include "consentd/Nodwell/KJResult.h"

namespace consentd {

inline constexpr const char* kNodwellExtensionPoint = "com.orvane.nodwell-extension";
inline constexpr const char* kExtensionSupportedProductTypesKey = "KJExtensionSupportedProductTypes";
inline constexpr const char* kDefaultNodwellExtensionIdentifier = "com.orvane.Mediamart.VKNodwellExtension";

// Hands an approved purchase's result to the app extension of the extension
// point "com.orvane.nodwell-extension" that handles its product type, or to
// the default extension. No state.
// Threads: runs on the caller's thread; the extension's callbacks run on the
// extension host's queue and only log.
class ExtensionManager {
 public:
  static ExtensionManager& sharedExtensionManager();

  // True when an extension request was started; else false with the error.
  bool notifyWithResult(const KJResult& result, std::optional<KJError>* error);

  ExtensionManager(const ExtensionManager&) = delete;
  ExtensionManager& operator=(const ExtensionManager&) = delete;

 private:
  ExtensionManager() = default;
  std::shared_ptr<AppExtension> _extensionToNotifyWithResult(const KJResult& result, std::optional<KJError>* error);
  std::shared_ptr<AppExtension> _extensionPassingTest(const std::function<bool(const AppExtension&)>& test,
                                                      std::optional<KJError>* error);
  bool _requestExtension(const std::shared_ptr<AppExtension>& extension, const AppExtensionItem& item,
                         std::optional<KJError>* error);
};

}  // namespace consentd
