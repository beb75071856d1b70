// The slider base: an adjustable element while it is not nearly
// transparent, with its module's open and close actions.
#include "accessibility/Togglery/Sliders.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerBaseSliderView) {
  SafeCategoryBuilder("YTUIBaseSliderViewAccessibility", "YTUIBaseSliderView")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("YTUIBaseSliderView", "VLControl");
        m.validateClassHasInstanceMethod("YTUIBaseSliderView", "value", {"float", nullptr});
      })
      .method("isAccessibilityElement", "bool()",
              [](Call& c) -> Value { return c.self().safeDoubleForKey("alpha") > 0.1; })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        uint64_t traits = c.self().send("accessibilityUserDefinedTraits").unsignedValue();
        traits |= vl::VLAccessibilityTraitAdjustable;
        if (!c.self().safeBoolForKey("isEnabled")) traits |= vl::VLAccessibilityTraitNotEnabled;
        if (c.self().safeBoolForKey("isSelected")) traits |= vl::VLAccessibilityTraitSelected;
        return traits;
      })
      .method("accessibilityCustomActions", "object()",
              [](Call& c) -> Value { return togglery::sliderCustomActions(c.self(), c.super()); });
}

}  // namespace
