// A container stack of exactly two arranged subviews reads as one button,
// labelled by its first label.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

// The host's arranged subviews; none when they are not a mutable array.
std::vector<Value> arrangedSubviews(const Value& self) {
  return arrayItems(__VLAccessibilityCastAsClass("QNMutableArray", self.safeValueForKey("_arrangedSubviews")));
}

AX_PLUGIN_CLASSES(registerContainerStackView) {
  SafeCategoryBuilder("QHWContainerStackViewAccessibility", "QHWContainerStackView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("QHWContainerStackView", "_arrangedSubviews", "QNMutableArray");
      })
      .method("isAccessibilityElement", "bool()", [](Call& c) -> Value { return arrangedSubviews(c.self()).size() == 2; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value labelClass = AXSafeClassFromString("VLLabel");
        for (const Value& view : arrangedSubviews(c.self()))
          if (!labelClass.isNil() && view.isKindOfClass("VLLabel")) return view.send("accessibilityLabel");
        return c.super();
      })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        return c.super().unsignedValue() | vl::VLAccessibilityTraitButton;
      });
}

}  // namespace
