// A row of a menu module: its title and subtitle labels as label and value,
// selected when its menu item is; placeholder and hidden rows are no
// elements.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

#include <string>

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerMenuModuleItemView) {
  SafeCategoryBuilder("YTUIMenuModuleItemViewAccessibility", "YTUIMenuModuleItemView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("YTUIMenuModuleItemView", "_titleLabel", "TQUIEmojiLabelView");
        m.validateClassHasInstanceVariable("YTUIMenuModuleItemView", "_subtitleLabel", "TQUIEmojiLabelView");
        m.validateClassHasProperty("YTUIMenuModuleItemView", "menuItem", "object");
        m.validateClassHasProperty("YTUIMenuModuleItem", "selected", "isSelected", "", "bool");
        m.validateClassHasProperty("YTUIMenuModuleItem", "placeholder", "isPlaceholder", "", "bool");
      })
      .method("isAccessibilityElement", "bool()", [](Call& c) -> Value {
        if (!c.self().send("_accessibilityViewIsVisible").boolValue()) return false;
        return !c.self().safeValueForKey("menuItem").safeBoolForKey("isPlaceholder");
      })
      .method("accessibilityLabel", "object()",
              [](Call& c) -> Value { return c.self().safeValueForKey("_titleLabel").send("accessibilityLabel"); })
      .method("accessibilityValue", "object()",
              [](Call& c) -> Value { return c.self().safeValueForKey("_subtitleLabel").send("accessibilityLabel"); })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        uint64_t traits = vl::VLAccessibilityTraitButton;
        if (c.self().safeValueForKey("menuItem").safeBoolForKey("isSelected")) traits |= vl::VLAccessibilityTraitSelected;
        return traits;
      })
      .method("description", "object()", [](Call& c) -> Value {
        std::string text = "[";
        text.append(plainText(c.super()));
        text.append(" label:");
        text.append(plainText(c.self().send("accessibilityLabel")));
        text.append(" value:");
        text.append(plainText(c.self().send("accessibilityValue")));
        text.append("]");
        return text;
      });
}

}  // namespace
