// The competition's message bubble: one button framed by its subviews,
// also when its own frame is not valid. Main thread.
#include "accessibility/Ringfriends/Ringfriends.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerMessageBubbleView) {
  // Being an element itself, the bubble hides its subviews from the reader, and a single label
  // stands for them all. The button trait is added with a bitwise or, so traits the host already
  // set are kept.
  SafeCategoryBuilder("QZCompetitionMessageBubbleViewAccessibility", "QZCompetitionMessageBubbleView")
      .validations([](ValidationManager& m) { m.validateClassIsKindOfClass("QZCompetitionMessageBubbleView", "VLView"); })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call&) -> Value { return ringfriends::localized("message.bubble"); })
      .method("accessibilityTraits", "uint64()",
              [](Call& c) -> Value { return c.super().unsignedValue() | vl::VLAccessibilityTraitButton; })
      .method("accessibilityFrame", "struct ZRRect()", [](Call& c) -> Value {
        const Value view = __VLAccessibilityCastAsClass("VLView", c.self());
        if (view.isNil()) return c.super();
        // The union of the subviews' frames. Subviews at {10, 10, 100, 20} and {10, 40, 50, 30}
        // give {10, 10, 100, 60}, whatever the bubble's own size says.
        return VLAXFrameForElements(view.send("subviews"));
      })
      .method("_accessibilityOverridesInvalidFrames", "bool()", [](Call&) -> Value { return true; });
}

}  // namespace
