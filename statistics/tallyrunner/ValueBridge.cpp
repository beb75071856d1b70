/*
 * Copies values recursively between the IPC type and the property-list type, choosing the target
 * by the kind of the source. Arrays and dictionaries are rebuilt element by element, so the result
 * shares no containers with its source. The two directions are not exact inverses: a date returns
 * as a number and data as null.
 */
#include "statistics/tallyrunner/ValueBridge.h"

namespace tallyrunner {

Value toPropertyList(const platform::Value& value) {
  using Kind = platform::Value::Kind;
  switch (value.kind()) {
    case Kind::Bool: return value.boolValue();
    case Kind::Int: return value.int64Value();
    case Kind::UInt: return value.uint64Value();
    case Kind::Double: return value.doubleValue();
    case Kind::String: return value.stringValue();
    // A date without a value reads as 0.
    case Kind::Date: return value.dateValue().value_or(0);
    case Kind::Array: {
      Value out = Value::array();
      for (const platform::Value& v : value.arrayValue()) out.push_back(toPropertyList(v));
      return out;
    }
    case Kind::Dictionary: {
      Value out = Value::object();
      for (const auto& [key, v] : value.dictionaryValue()) out[key] = toPropertyList(v);
      return out;
    }
    default: return nullptr;
  }
}

platform::Value fromPropertyList(const Value& value) {
  if (value.is_boolean()) return platform::Value(value.get<bool>());
  // Must come before the integer test, which also holds for unsigned numbers: a value above
  // INT64_MAX would otherwise be read as signed.
  if (value.is_number_unsigned()) return platform::Value(value.get<uint64_t>());
  if (value.is_number_integer()) return platform::Value(value.get<int64_t>());
  if (value.is_number_float()) return platform::Value(value.get<double>());
  if (value.is_string()) return platform::Value(value.get<std::string>());
  if (value.is_array()) {
    platform::Array out;
    for (const Value& v : value) out.push_back(fromPropertyList(v));
    return platform::Value(std::move(out));
  }
  if (value.is_object()) {
    platform::Dictionary out;
    for (auto it = value.begin(); it != value.end(); ++it) out.set(it.key(), fromPropertyList(it.value()));
    return platform::Value(std::move(out));
  }
  return platform::Value();
}

}  // namespace tallyrunner
