// A message bubble: a button read by its title, subtitle and image. Main
// thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr const char* kBubble = "Business.ZXFBubbleView";

AX_PLUGIN_CLASSES(registerBubbleView) {
  SafeCategoryBuilder("ZXFBubbleViewAccessibility", kBubble)
      .validations([](ValidationManager& m) {
        for (const char* member : {"titleLabel", "subtitleLabel", "image"})
          m.validateClassHasInstanceMethod(kBubble, member, {"object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return c.self().send("_accessibilityStringForLabelKeyValues:", "titleLabel, subtitleLabel, image");
      })
      .method("accessibilityTraits", "uint64()",
              [](Call& c) -> Value { return c.super().unsignedValue() | vl::VLAccessibilityTraitButton; });
}

}  // namespace
