// The continuous slider: read as a percentage, adjusted in steps of 0.1
// between 0 and 1 with the control events of a drag, and announced while a
// finger drags it.
#include "accessibility/Togglery/Hooks.h"
#include "accessibility/Togglery/Sliders.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Quickdeck.h"

#include <algorithm>

namespace {

using namespace ax;

// Control events (bit numbers 16, 12 and 18).
constexpr uint64_t kEditingDidBegin = 65536;
constexpr uint64_t kValueChanged = 4096;
constexpr uint64_t kEditingDidEnd = 262144;

AX_PLUGIN_CLASSES(registerContinuousSliderView) {
  SafeCategoryBuilder("YTUIContinuousSliderViewAccessibility", "YTUIContinuousSliderView")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("YTUIContinuousSliderView", "VLControl");
        m.validateClassHasInstanceVariable("YTUIContinuousSliderView", "_continuousSliderCornerRadius", "double");
        m.validateClassHasInstanceMethod("YTUIContinuousSliderView", "_continueTrackingWithGestureRecognizer:",
                                         {"void", "object", nullptr});
        m.validateClassHasInstanceMethod("YTUIContinuousSliderView", "_endTrackingWithGestureRecognizer:",
                                         {"void", "object", nullptr});
      })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        Value value;
        if (togglery::attributeBlockAnswer(c.self(), Attribute::Value, &value)) return value;
        return AXFormatFloatWithPercentage(c.self().safeFloatForKey("value"), 0);
      })
      .method("accessibilityPath", "object()", [](Call& c) -> Value {
        const Value pill =
            AXSafeClassFromString("VLBezierPath")
                .send("_bezierPathWithPillRect:cornerRadius:", c.self().send("bounds"),
                      c.self().safeDoubleForKey("_continuousSliderCornerRadius"));
        return vl::VLAccessibilityConvertPathToScreenCoordinates(pill, c.self());
      })
      .method("accessibilityIncrement", "void()", [](Call& c) -> Value {
        return c.self().send("_accessibilityAdjustSliderValueInForwardDirection:", true);
      })
      .method("accessibilityDecrement", "void()", [](Call& c) -> Value {
        return c.self().send("_accessibilityAdjustSliderValueInForwardDirection:", false);
      })
      .method("_accessibilityAdjustSliderValueInForwardDirection:", "void(bool)", [](Call& c) -> Value {
        double v = c.self().safeDoubleForKey("value") + (c.arg(0).boolValue() ? 0.1 : -0.1);
        v = std::min(std::max(v, 0.0), 1.0);
        const Value control = __VLAccessibilityCastAsClass("VLControl", c.self());
        AXPerformSafeBlock([&] {
          control.send("sendActionsForControlEvents:", kEditingDidBegin);
          c.self().send("setValue:", static_cast<float>(v));
          control.send("sendActionsForControlEvents:", kValueChanged);
          control.send("sendActionsForControlEvents:", kEditingDidEnd);
        });
        return {};
      })
      .method("_continueTrackingWithGestureRecognizer:", "void(object)", [](Call& c) -> Value {
        c.super();
        togglery::announceWhileDragging(c.self(), togglery::SliderKind::Continuous);
        return {};
      })
      .method("_endTrackingWithGestureRecognizer:", "void(object)", [](Call& c) -> Value {
        c.super();
        togglery::announceDragEnd(c.self());
        return {};
      })
      .method("_accessibilityIsVerticalAdjustableElement", "bool()", [](Call&) -> Value { return true; });
}

}  // namespace
