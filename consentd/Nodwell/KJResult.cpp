/*
 * Converts a purchase result to its dictionary form and back; the two methods must agree on keys
 * and types for a result to survive the trip.
 */
#include "consentd/Nodwell/KJResult.h"

namespace consentd {

platform::Value KJResult::compile() const {
  platform::Dictionary d;
  // An absent identifier leaves the key out instead of storing a null.
  if (fBundleIdentifier) d.set("bundleIdentifier", *fBundleIdentifier);
  d.set("buyParams", fBuyParams);
  d.set("itemIdentifier", fItemIdentifier);
  d.set("productType", fProductType);
  return platform::Value(std::move(d));
}

std::optional<KJResult> KJResult::initWithDictionary(const platform::Value& dictionary) {
  auto text = [&](const char* key) -> const platform::Value* {
    const platform::Value* v = dictionary.find(key);
    return v && v->isString() ? v : nullptr;
  };
  const platform::Value* buy = text("buyParams");
  const platform::Value* item = text("itemIdentifier");
  const platform::Value* type = text("productType");
  if (!buy || !item || !type) return std::nullopt;
  // Unlike the three required keys, a bundle identifier of the wrong type is treated as absent and
  // does not reject the dictionary.
  const platform::Value* bundle = text("bundleIdentifier");
  return KJResult(bundle ? std::optional<std::string>(bundle->stringValue()) : std::nullopt, buy->stringValue(),
                  item->stringValue(), type->stringValue());
}

}  // namespace consentd
