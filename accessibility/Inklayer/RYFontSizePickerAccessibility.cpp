// The text size picker as one adjustable element over its slider.
// Main thread.
#include "accessibility/Inklayer/Inklayer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

Value sliderOf(Call& c) { return c.self().safeValueForKey("slider"); }

AX_PLUGIN_CLASSES(registerFontSizePicker) {
  SafeCategoryBuilder("RYFontSizePickerAccessibility", "RYFontSizePicker")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("RYFontSizePicker", "slider", {"object", nullptr});
        m.validateClassHasInstanceVariable("RYFontSizePicker", "_value", "double");
      })
      .method("isAccessibilityElement", "bool()",
              [](Call& c) -> Value { return c.super().boolValue() || !sliderOf(c).isNil(); })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return sliderOf(c).isNil() ? c.super() : inklayer::localized("text.size");
      })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        if (sliderOf(c).isNil()) return c.super();
        return inklayer::localizedFormat("stroke.fontsize.value", {Value(c.self().safeDoubleForKey("_value"))});
      })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        const uint64_t traits = c.super().unsignedValue();
        return sliderOf(c).isNil() ? traits : traits | vl::VLAccessibilityTraitAdjustable;
      })
      .method("accessibilityIncrement", "void()", [](Call& c) -> Value { return sliderOf(c).send("accessibilityIncrement"); })
      .method("accessibilityDecrement", "void()", [](Call& c) -> Value { return sliderOf(c).send("accessibilityDecrement"); });
}

}  // namespace
