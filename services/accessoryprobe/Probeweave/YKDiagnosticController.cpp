#include "services/accessoryprobe/Probeweave/YKDiagnosticController.h"

namespace probeweave {

std::optional<std::string> yk_stringFromRequiredKey(const platform::Dictionary& parameters, std::string_view key,
                                                    size_t maxLength, bool* failed) {
  const platform::Value* value = parameters.find(key);
  if (!value || !value->isString() || value->stringValue().size() > maxLength) {
    if (failed) *failed = true;
    return std::nullopt;
  }
  return value->stringValue();
}

std::optional<platform::Value> yk_numberFromRequiredKey(const platform::Dictionary& parameters,
                                                        std::string_view key, double lowerBound, double upperBound,
                                                        bool* failed) {
  const platform::Value* value = parameters.find(key);
  bool ok = value && (value->isInt() || value->isUInt() || value->isDouble());
  if (ok) {
    double number = value->doubleValue();
    ok = number >= lowerBound && number <= upperBound;
  }
  if (!ok) {
    if (failed) *failed = true;
    return std::nullopt;
  }
  return *value;
}

}  // namespace probeweave
