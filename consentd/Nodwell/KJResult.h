#pragma once

#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace consentd {

// The extension context's user-info key under which an approval extension
// finds the result's dictionary form.
inline constexpr const char* KJRequestExtensionContextUserInfoKeyResult = "KJRequestExtensionContextUserInfoKeyResult";

// An approved purchase as handed to an app extension: the app's bundle
// identifier (may be absent), the buy parameters, the catalogue item and its
// product type. Immutable value; any thread.
class KJResult {
 public:
  KJResult(std::optional<std::string> bundleIdentifier, std::string buyParams, std::string itemIdentifier,
           std::string productType)
      : fBundleIdentifier(std::move(bundleIdentifier)),
        fBuyParams(std::move(buyParams)),
        fItemIdentifier(std::move(itemIdentifier)),
        fProductType(std::move(productType)) {}

  const std::optional<std::string>& bundleIdentifier() const { return fBundleIdentifier; }
  const std::string& buyParams() const { return fBuyParams; }
  const std::string& itemIdentifier() const { return fItemIdentifier; }
  const std::string& productType() const { return fProductType; }

  // {"bundleIdentifier"?, "buyParams", "itemIdentifier", "productType"}.
  platform::Value compile() const;
  // Nullopt unless "buyParams", "itemIdentifier" and "productType" are strings.
  static std::optional<KJResult> initWithDictionary(const platform::Value& dictionary);

  bool operator==(const KJResult&) const = default;

 private:
  std::optional<std::string> fBundleIdentifier;
  std::string fBuyParams;
  std::string fItemIdentifier;
  std::string fProductType;
};

}  // namespace consentd
