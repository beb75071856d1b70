#include "consentd/Mercuvo/PVMBagValue.h"

#include "consentd/Mercuvo/PVMBag.h"

namespace consentd {

PVMBagValue::PVMBagValue(std::shared_ptr<const PVMBag> bag, std::string key, PVMBagValueType type)
    : fBag(std::move(bag)), fKey(std::move(key)), fType(type) {}

std::optional<platform::Value> PVMBagValue::valueWithError(KJError* error) const {
  return fBag->resolve(fKey, fType, error);
}

std::optional<std::string> PVMBagValue::stringValueWithError(KJError* error) const {
  std::optional<platform::Value> value = valueWithError(error);
  if (!value) return std::nullopt;
  return value->stringValue();
}

std::optional<URL> PVMBagValue::URLValueWithError(KJError* error) const {
  std::optional<platform::Value> value = valueWithError(error);
  if (!value) return std::nullopt;
  return URL::parse(value->stringValue());
}

}  // namespace consentd
