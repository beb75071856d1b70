// One row of a menu module: every attribute is the row view's, found through
// the provider each time it is asked (no row: nil, zero and NO).
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"

namespace {

using namespace ax;

Value rowOf(Call& c) { return invokeBlock(c.self().send("provider"), {c.self()}); }

AX_PLUGIN_CLASSES(registerMenuModuleElement) {
  ClassBuilder element("AXYTMenuModuleElement", "VLAccessibilityElement");
  element.property("index", types::kInt64).property("provider", types::kBlock);
  for (const auto& [selector, type] : std::initializer_list<std::pair<const char*, const char*>>{
           {"accessibilityLabel", "object()"},
           {"accessibilityValue", "object()"},
           {"accessibilityHint", "object()"},
           {"accessibilityTraits", "uint64()"},
           {"accessibilityFrame", "struct ZRRect()"},
           {"isAccessibilityElement", "bool()"}}) {
    const std::string sel = selector;
    element.method(selector, type, [sel](Call& c) -> Value {
      const Value row = rowOf(c);
      if (row.isNil()) {
        if (sel == "accessibilityTraits") return uint64_t{0};
        if (sel == "accessibilityFrame") return ZRRect{};
        if (sel == "isAccessibilityElement") return false;
        return {};
      }
      return row.send(sel);
    });
  }
}

}  // namespace
