// A value bubble with a caption: caption and value as one round button, an
// element only while it is visible and labelled. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

#include <algorithm>
#include <numbers>

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerValueBubble) {
  SafeCategoryBuilder("XRValueWithCaptionBubbleControlAccessibility", "XRValueWithCaptionBubbleControl")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("XRValueWithCaptionBubbleControl", "captionText", {"object", nullptr});
        m.validateClassHasInstanceMethod("XRValueWithCaptionBubbleControl", "valueText", {"object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call& c) -> Value {
        return c.self().safeBoolForKey("_accessibilityViewIsVisible") &&
               !plainText(c.self().send("accessibilityLabel")).empty();
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return __VLAXStringForVariables({c.self().safeValueForKey("captionText"), c.self().safeValueForKey("valueText")});
      })
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitButton; })
      // A full circle around the middle of the frame, as wide as the frame's larger side.
      .method("accessibilityPath", "object()", [](Call& c) -> Value {
        const ZRRect frame = c.self().send("accessibilityFrame").rectValue();
        const ZRPoint center{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
        const double radius = std::max(frame.size.width, frame.size.height) / 2;
        return AXSafeClassFromString("VLBezierPath")
            .send("bezierPathWithArcCenter:radius:startAngle:endAngle:clockwise:", center, radius, 0.0,
                  2 * std::numbers::pi, true);
      });
}

}  // namespace
