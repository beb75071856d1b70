// A text field's placeholder is read as its value (with the placeholder
// token) while the field is empty; the placeholder label is no element.
#include "accessibility/common/Registration.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

// Visible when on a superview, not hidden and not (nearly) transparent.
constexpr double kVisibleAlpha = 0.01;

// The placeholder as an attributed string; nil when the label is missing,
// or not visible unless always.
Value placeholderValue(const Value& view, bool always) {
  const Value label = __VLAccessibilityCastAsClass("VLView", view.safeValueForKey("_placeholderLabel"));
  const bool visible = !label.isNil() && !label.send("superview").isNil() && !label.send("isHidden").boolValue() &&
                       label.send("alpha").doubleValue() > kVisibleAlpha;
  if (label.isNil() || (!visible && !always)) return {};
  auto text = AXAttributedString::make(plainText(label.send("accessibilityLabel")));
  text->setAttribute(VLAccessibilityTokenPlaceholder, true);
  return text;
}

AX_PLUGIN_CLASSES(registerTextContentView) {
  SafeCategoryBuilder("VKTextContentViewAccessibility", "VKTextContentView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("VKTextContentView", "layoutSubviews", {"void", nullptr});
        m.validateClassHasInstanceVariable("VKTextContentView", "_placeholderLabel", "VLLabel");
        m.validateClassHasInstanceMethod("VKTextContentView", "placeholder", {"object", nullptr});
      })
      .method("layoutSubviews", "void()",
              [](Call& c) -> Value {
                Value result = c.super();
                c.self().send("_accessibilityLoadAccessibilityInformation");
                return result;
              })
      .method("_accessibilityLoadAccessibilityInformation", "void()",
              [](Call& c) -> Value {
                Value result = c.super();
                c.self().safeValueForKey("_placeholderLabel").send("setIsAccessibilityElement:", false);
                return result;
              })
      .method("accessibilityValue", "object()",
              [](Call& c) -> Value {
                c.self().send("_accessibilityLoadAccessibilityInformation");
                const Value value = c.super();
                if (!plainText(value).empty()) return value;
                return placeholderValue(c.self(), false);
              })
      .method("accessibilityPlaceholderValue", "object()",
              [](Call& c) -> Value { return c.self().send("_accessibilityPlaceholderValue:", true); })
      .method("_accessibilityPlaceholderValue:", "object(bool)",
              [](Call& c) -> Value { return placeholderValue(c.self(), c.arg(0).boolValue()); });
}

}  // namespace
