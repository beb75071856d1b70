// A colour swatch of the palette as a button named by its colour, with a
// circular outline and a slightly larger touch area. Main thread.
#include "accessibility/Sketchtap/Sketchtap.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerPaletteCircleView) {
  SafeCategoryBuilder("HVPaletteCircleViewAccessibility", "HVPaletteCircleView")
      .validations([](ValidationManager& m) {
        m.validateClass("HVPaletteCircleView");
        m.validateClassHasInstanceMethod("HVPaletteCircleView", "isSelected", {"bool", nullptr});
        m.validateClassIsKindOfClass("HVPaletteCircleView", "VLView");
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        uint64_t traits = vl::VLAccessibilityTraitButton;
        if (c.self().safeBoolForKey("isSelected")) traits |= vl::VLAccessibilityTraitSelected;
        return traits;
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return c.self().safeValueForKey("backgroundColor").safeValueForKey("_accessibilityColorDescription");
      })
      .method("accessibilityHint", "object()", [](Call& c) -> Value {
        Value hint = c.super();
        if (!hint.isEmptyString() || (!hint.isNil() && !hint.isString())) return hint;
        return sketchtap::localized("pallete.circle.hint");
      })
      .method("_accessibilityBounds", "struct ZRRect()", [](Call& c) -> Value {
        ZRRect r = c.self().send("accessibilityFrame").rectValue();
        r.origin.x -= 3.0;
        r.origin.y -= 3.0;
        r.size.width += 6.0;
        r.size.height += 6.0;
        return r;
      })
      .method("accessibilityPath", "object()",
              [](Call& c) -> Value { return c.self().send("_accessibilityCirclePathBasedOnBoundsWidth"); });
}

}  // namespace
