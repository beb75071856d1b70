// The payment bubble: a button read by its inherited label with the payment
// word appended. Main thread.
#include "accessibility/Business/Business.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerOrvanePayBubbleView) {
  SafeCategoryBuilder("OrvanePayBubbleViewAccessibility", "Business.OrvanePayBubbleView")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value inherited = c.super();
        if (inherited.isNil()) return {};
        // Appended as it is: the table's text carries its own spacing.
        const std::string word = plainText(business::localized("ORVANE_PAY"));
        if (auto attributed = inherited.as<AXAttributedString>()) {
          auto label = AXAttributedString::make("");
          label->appendAttributedString(*attributed);
          label->appendString(word);
          return Value(label);
        }
        return Value(plainText(inherited) + word);
      })
      .method("accessibilityTraits", "uint64()",
              [](Call& c) -> Value { return c.super().unsignedValue() | vl::VLAccessibilityTraitButton; });
}

}  // namespace
