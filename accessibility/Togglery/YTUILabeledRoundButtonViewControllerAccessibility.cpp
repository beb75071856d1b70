// The labelled round button controller: the seven attribute blocks of its
// round button, and its answers of the module-button hooks. With its labels
// hidden it is a toggle; with them shown its subtitle is the value.
#include "accessibility/Togglery/Hooks.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Quickdeck.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;
using togglery::weakBlock;

Value loadAndReturn(Call& c) {
  c.super();
  c.self().send("_accessibilityLoadAccessibilityInformation");
  return {};
}

AX_PLUGIN_CLASSES(registerLabeledRoundButtonViewController) {
  SafeCategoryBuilder("YTUILabeledRoundButtonViewControllerAccessibility", "YTUILabeledRoundButtonViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("YTUILabeledRoundButtonViewController", "subtitle", {"object", nullptr});
        m.validateClassHasInstanceMethod("YTUILabeledRoundButtonViewController", "buttonContainer", {"object", nullptr});
        m.validateClassHasInstanceMethod("YTUILabeledRoundButton", "title", {"object", nullptr});
        m.validateClassHasInstanceVariable("YTUILabeledRoundButtonViewController", "_labelsVisible", "bool");
        m.validateClassHasInstanceMethod("YTUILabeledRoundButtonViewController", "button", {"object", nullptr});
        m.validateClassHasInstanceMethod("YTUIRoundButtonAccessibility", "_accesibilityRawTraits", {"uint64", nullptr});
        m.validateClassIsKindOfClass("YTUILabeledRoundButtonViewController", "VLViewController");
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        const Value& controller = c.self();
        const Value button = __VLAccessibilityCastAsClass("VLControl", controller.safeValueForKey("button"));
        if (button.isNil()) return {};
        button.send("_setAccessibilityLabelBlock:", weakBlock(controller, button, [](const Value& vc, const Value&) {
          if (vc.send("_accessibilityQuickdeckButtonIsToggle").boolValue())
            return vc.send("_accessibilityQuickdeckButtonLabel");
          return vc.safeValueForKey("buttonContainer").safeStringForKey("title");
        }));
        button.send("_setAccessibilityHintBlock:", weakBlock(controller, button, [](const Value& vc, const Value& b) {
          const bool expands = vc.send("_accessibilityQuickdeckButtonWillExpand").boolValue() ||
                               vl::VLAccessibilityQuickdeckElementShouldIncludeOpenModuleAction(b, false);
          return __VLAXStringForVariables({vc.send("_accessibilityQuickdeckButtonHint"),
                                           expands ? vl::VLAccessibilityQuickdeckModuleExpandPlatterHint() : Value()});
        }));
        button.send("_setAccessibilityValueBlock:", weakBlock(controller, button, [](const Value& vc, const Value& b) {
          if (vc.send("_accessibilityQuickdeckButtonIsToggle").boolValue())
            return Value(b.safeBoolForKey("isSelected") ? "1" : "0");
          if (vc.safeBoolForKey("_labelsVisible")) return vc.safeStringForKey("subtitle");
          return Value();
        }));
        button.send("_setAccessibilityTraitsBlock:", weakBlock(controller, button, [](const Value& vc, const Value& b) {
          const Value stored = b.send("storedAccessibilityTraits");
          if (!stored.isNil()) return Value(stored.unsignedValue());
          uint64_t traits = b.safeUnsignedIntegerForKey("_accesibilityRawTraits");
          if (vc.send("_accessibilityQuickdeckButtonIsToggle").boolValue())
            traits = (traits & ~vl::VLAccessibilityTraitSelected) | vl::VLAccessibilityTraitToggle;
          else if (vc.safeBoolForKey("_labelsVisible"))
            traits &= ~vl::VLAccessibilityTraitSelected;
          return Value(traits);
        }));
        togglery::setIdentifierFramePathBlocks(controller, button);
        return {};
      })
      .method("viewDidLoad", "void()", [](Call& c) -> Value { return loadAndReturn(c); })
      .method("viewWillAppear:", "void(bool)", [](Call& c) -> Value { return loadAndReturn(c); })
      .method("_accessibilityQuickdeckButtonLabel", "object()", [](Call& c) -> Value {
        if (c.self().respondsToSelector("title"))
          return c.self().send("_accessibilityStringForLabelKeyValues:", "title, subtitle");
        return c.self().send("accessibilityLabel");
      })
      .method("_accessibilityQuickdeckButtonHint", "object()", [](Call&) -> Value { return {}; })
      .method("_accessibilityQuickdeckButtonIdentifier", "object()", [](Call&) -> Value { return {}; })
      .method("_accessibilityQuickdeckButtonFrame", "struct ZRRect()",
              [](Call& c) -> Value { return togglery::screenBounds(c.self().safeValueForKey("button")); })
      .method("_accessibilityQuickdeckButtonPath", "object()", [](Call&) -> Value { return {}; })
      .method("_accessibilityQuickdeckButtonIsToggle", "bool()",
              [](Call& c) -> Value { return !c.self().safeBoolForKey("_labelsVisible"); })
      .method("_accessibilityQuickdeckButtonWillExpand", "bool()", [](Call&) -> Value { return false; });
}

}  // namespace
