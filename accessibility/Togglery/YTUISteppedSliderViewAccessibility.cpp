// The stepped slider: read as "step x of n", moved one step at a time
// within 1 to n with the control events of a tap, and announced while a
// finger drags it.
#include "accessibility/Togglery/Hooks.h"
#include "accessibility/Togglery/Sliders.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

constexpr uint64_t kTouchDown = 1;
constexpr uint64_t kValueChanged = 4096;
constexpr uint64_t kTouchUpInside = 64;

AX_PLUGIN_CLASSES(registerSteppedSliderView) {
  SafeCategoryBuilder("YTUISteppedSliderViewAccessibility", "YTUISteppedSliderView")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("YTUISteppedSliderView", "VLControl");
        m.validateClassHasInstanceMethod("YTUISteppedSliderView", "step", {"uint64", nullptr});
        m.validateClassHasInstanceMethod("YTUISteppedSliderView", "numberOfSteps", {"uint64", nullptr});
        m.validateClassHasInstanceMethod("YTUISteppedSliderView", "_continueTrackingWithGestureRecognizer:",
                                         {"void", "object", nullptr});
        m.validateClassHasInstanceMethod("YTUISteppedSliderView", "_endTrackingWithGestureRecognizer:",
                                         {"void", "object", nullptr});
      })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        Value value;
        if (togglery::attributeBlockAnswer(c.self(), Attribute::Value, &value)) return value;
        const Value format = togglery::localized("quick.deck.step.slider.value");
        if (format.isNil()) return {};
        return localizedStringWithFormat(
            plainText(format),
            {Value(AXFormatInteger(static_cast<int64_t>(c.self().safeUnsignedIntegerForKey("step")))),
             Value(AXFormatInteger(static_cast<int64_t>(c.self().safeUnsignedIntegerForKey("numberOfSteps"))))});
      })
      .method("accessibilityIncrement", "void()", [](Call& c) -> Value {
        return c.self().send("_accessibilityAdjustSliderValueInForwardDirection:", true);
      })
      .method("accessibilityDecrement", "void()", [](Call& c) -> Value {
        return c.self().send("_accessibilityAdjustSliderValueInForwardDirection:", false);
      })
      .method("_accessibilityAdjustSliderValueInForwardDirection:", "void(bool)", [](Call& c) -> Value {
        const uint64_t s = c.self().safeUnsignedIntegerForKey("step");
        const uint64_t n = c.self().safeUnsignedIntegerForKey("numberOfSteps");
        const bool forward = c.arg(0).boolValue();
        uint64_t next = s;
        if (forward && s < n) next = s + 1;
        else if (!forward && s > 1) next = s - 1;
        AXPerformSafeBlock([&] {
          c.self().send("sendActionsForControlEvents:", kTouchDown);
          c.self().send("setStep:", next);
          c.self().send("sendActionsForControlEvents:", kValueChanged);
          c.self().send("sendActionsForControlEvents:", kTouchUpInside);
        });
        return {};
      })
      .method("accessibilityCustomActions", "object()",
              [](Call& c) -> Value { return togglery::sliderCustomActions(c.self(), c.super()); })
      .method("_continueTrackingWithGestureRecognizer:", "void(object)", [](Call& c) -> Value {
        c.super();
        togglery::announceWhileDragging(c.self(), togglery::SliderKind::Stepped);
        return {};
      })
      .method("_endTrackingWithGestureRecognizer:", "void(object)", [](Call& c) -> Value {
        c.super();
        togglery::announceDragEnd(c.self());
        return {};
      });
}

}  // namespace
