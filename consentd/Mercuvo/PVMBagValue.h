#pragma once

#include <memory>
#include <optional>
#include <string>

#include "consentd/Mercuvo/PVMBagKeySet.h"
#include "consentd/Mercuvo/URL.h"
#include "consentd/Nodwell/KJError.h"
#include "platform/core/Value.h"

namespace consentd {

class PVMBag;

// One key of a bag, resolved when asked (valueWithError). Copyable; any
// thread.
class PVMBagValue {
 public:
  PVMBagValue(std::shared_ptr<const PVMBag> bag, std::string key, PVMBagValueType type);

  const std::string& key() const { return fKey; }
  PVMBagValueType type() const { return fType; }

  // Resolves the value synchronously: the value, or nullopt with the error
  // (missing, mistyped or unregistered key, unreadable bag) in `error`.
  std::optional<platform::Value> valueWithError(KJError* error = nullptr) const;
  // The same for string and URL values. A URL value must parse as a URL.
  std::optional<std::string> stringValueWithError(KJError* error = nullptr) const;
  std::optional<URL> URLValueWithError(KJError* error = nullptr) const;

 private:
  std::shared_ptr<const PVMBag> fBag;
  std::string fKey;
  PVMBagValueType fType;
};

}  // namespace consentd
