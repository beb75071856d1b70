#include "platform/axruntime/Safe.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Runtime.h"
#include "platform/log/Log.h"

#include <cctype>

namespace ax {

namespace {

const platform::log::Handle& safeLog() { return platform::log::handle("com.orvane.accessibility", "safe"); }

std::string capitalized(std::string_view key) {
  std::string out(key);
  if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

bool isPlainKey(std::string_view key) { return !key.empty() && key.find(':') == std::string_view::npos; }

}  // namespace

Value Value::safeValueForKey(std::string_view key) const {
  if (isNil() || !isPlainKey(key)) return {};
  try {
    if (auto dict = as<Dictionary>()) return dict->valueFor(key);
    const std::string isKey = "is" + capitalized(key);
    if (respondsToSelector(key)) return sendv(key, {});
    if (respondsToSelector(isKey)) return sendv(isKey, {});
    if (const Ref& o = object(); o && !classObject()) {
      const std::string names[] = {"_" + std::string(key), "_" + isKey, std::string(key), isKey};
      for (const std::string& name : names)
        if (o->hasVariable(name)) return o->variable(name);
    }
  } catch (const std::exception& e) {
    safeLog().error("safeValueForKey %{public}s: %{public}s", std::string(key).c_str(), e.what());
  } catch (...) {
    safeLog().error("safeValueForKey %{public}s: a failure of unknown kind", std::string(key).c_str());
  }
  return {};
}

Value Value::safeValueForKeyPath(std::string_view keyPath) const {
  Value current = *this;
  size_t start = 0;
  while (start <= keyPath.size()) {
    const size_t dot = keyPath.find('.', start);
    const std::string_view key = keyPath.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    current = current.safeValueForKey(key);
    if (current.isNil() || dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return current;
}

namespace {

Value number(const Value& v) { return v.isNumber() ? v : Value(); }

}  // namespace

bool Value::safeBoolForKey(std::string_view key) const { return number(safeValueForKey(key)).boolValue(); }
int64_t Value::safeIntegerForKey(std::string_view key) const { return number(safeValueForKey(key)).integerValue(); }
uint64_t Value::safeUnsignedIntegerForKey(std::string_view key) const {
  return number(safeValueForKey(key)).unsignedValue();
}
int32_t Value::safeIntForKey(std::string_view key) const { return static_cast<int32_t>(safeIntegerForKey(key)); }
uint32_t Value::safeUnsignedIntForKey(std::string_view key) const {
  return static_cast<uint32_t>(safeUnsignedIntegerForKey(key));
}
float Value::safeFloatForKey(std::string_view key) const { return number(safeValueForKey(key)).floatValue(); }
double Value::safeDoubleForKey(std::string_view key) const { return number(safeValueForKey(key)).doubleValue(); }
ZRFloat Value::safeZRFloatForKey(std::string_view key) const { return safeDoubleForKey(key); }
double Value::safeTimeIntervalForKey(std::string_view key) const { return safeDoubleForKey(key); }
ZRRect Value::safeZRRectForKey(std::string_view key) const { return safeValueForKey(key).rectValue(); }

Value Value::safeStringForKey(std::string_view key) const {
  Value v = safeValueForKey(key);
  return v.isString() ? v : Value();
}
Value Value::safeArrayForKey(std::string_view key) const {
  Value v = safeValueForKey(key);
  return v.isKindOfClass("QNArray") ? v : Value();
}
Value Value::safeDictionaryForKey(std::string_view key) const {
  Value v = safeValueForKey(key);
  return v.isKindOfClass("QNDictionary") ? v : Value();
}
Value Value::safeVLViewForKey(std::string_view key) const {
  Value v = safeValueForKey(key);
  return v.isKindOfClass("VLView") ? v : Value();
}

Value AXSafeClassFromString(std::string_view className) { return Value(Runtime::current().findClass(className)); }

Value __VLAccessibilityCastAsClass(std::string_view className, const Value& object) {
  return object.isKindOfClass(className) ? object : Value();
}

Value __VLAccessibilitySafeClass(std::string_view className, const Value& object) {
  return __VLAccessibilityCastAsClass(className, object);
}

Value __VLAccessibilityCastAsSafeCategory(std::string_view categoryName, const Value& object) {
  Value category = AXSafeClassFromString(categoryName);
  if (category.isNil() || !category.respondsToSelector("safeCategoryTargetClassName")) return {};
  Value target;
  AXPerformSafeBlock([&] { target = category.send("safeCategoryTargetClassName"); });
  return object.isKindOfClass(target.stringOr()) ? object : Value();
}

Value __VLAccessibilityCastAsProtocol(std::string_view protocolName, const Value& object) {
  const Class* cls = object.valueClass();
  return cls && cls->conformsTo(protocolName) ? object : Value();
}

bool AXPerformSafeBlock(const std::function<void()>& block) {
  try {
    block();
    return true;
  } catch (const std::exception& e) {
    safeLog().error("AXPerformSafeBlock caught: %{public}s", e.what());
  } catch (...) {
    safeLog().error("AXPerformSafeBlock caught a failure of unknown kind");
  }
  return false;
}

}  // namespace ax
