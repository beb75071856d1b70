// The module button controller: the seven attribute blocks of its module
// button, which ask the module-button hooks, and the hooks' default answers.
#include "accessibility/Togglery/Hooks.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Quickdeck.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

using togglery::weakBlock;

AX_PLUGIN_CLASSES(registerButtonModuleViewController) {
  SafeCategoryBuilder("YTUIButtonModuleViewControllerAccessibility", "YTUIButtonModuleViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("YTUIButtonModuleViewController", "_buttonModuleView",
                                           "YTUIButtonModuleView");
        m.validateClassHasInstanceMethod("YTUIButtonModuleViewController", "isExpanded", {"bool", nullptr});
        m.validateClassHasInstanceMethod("YTUIButtonModuleViewAccessibility", "_accesibilityRawTraits",
                                         {"uint64", nullptr});
        m.validateClassHasInstanceMethod("YTUIButtonModuleViewController", "buttonView", {"object", nullptr});
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        const Value& controller = c.self();
        const Value button = __VLAccessibilityCastAsClass("VLControl", controller.safeValueForKey("_buttonModuleView"));
        if (button.isNil()) return {};
        button.send("_setAccessibilityLabelBlock:", weakBlock(controller, button, [](const Value& vc, const Value&) {
          return vc.send("_accessibilityQuickdeckButtonLabel");
        }));
        button.send("_setAccessibilityHintBlock:", weakBlock(controller, button, [](const Value& vc, const Value& b) {
          return __VLAXStringForVariables(
              {vc.send("_accessibilityQuickdeckButtonHint"),
               vl::VLAccessibilityQuickdeckElementShouldIncludeOpenModuleAction(b, false)
                   ? vl::VLAccessibilityQuickdeckModuleExpandPlatterHint()
                   : Value()});
        }));
        button.send("_setAccessibilityValueBlock:", weakBlock(controller, button, [](const Value& vc, const Value& b) {
          if (!vc.send("_accessibilityQuickdeckButtonIsToggle").boolValue() || vc.safeBoolForKey("isExpanded"))
            return Value();
          return Value(b.safeBoolForKey("isSelected") ? "1" : "0");
        }));
        button.send("_setAccessibilityTraitsBlock:", weakBlock(controller, button, [](const Value& vc, const Value& b) {
          if (vc.safeBoolForKey("isExpanded")) return Value(vl::VLAccessibilityTraitHeader);
          uint64_t traits = b.safeUnsignedIntegerForKey("_accesibilityRawTraits");
          if (vc.send("_accessibilityQuickdeckButtonIsToggle").boolValue())
            traits = (traits & ~vl::VLAccessibilityTraitSelected) | vl::VLAccessibilityTraitToggle;
          traits |= vc.send("_accessibilityQuickdeckButtonAdditionalTraits").unsignedValue();
          return Value(traits);
        }));
        togglery::setIdentifierFramePathBlocks(controller, button);
        return {};
      })
      .method("viewDidLoad", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      })
      .method("_accessibilityQuickdeckButtonLabel", "object()",
              [](Call& c) -> Value { return c.self().send("accessibilityLabel"); })
      .method("_accessibilityQuickdeckButtonHint", "object()", [](Call&) -> Value { return {}; })
      .method("_accessibilityQuickdeckButtonIdentifier", "object()", [](Call&) -> Value { return {}; })
      .method("_accessibilityQuickdeckButtonFrame", "struct ZRRect()", [](Call& c) -> Value {
        return togglery::screenBounds(c.self().safeValueForKey("_buttonModuleView"));
      })
      .method("_accessibilityQuickdeckButtonPath", "object()", [](Call&) -> Value { return {}; })
      .method("_accessibilityQuickdeckButtonIsToggle", "bool()", [](Call&) -> Value { return false; })
      .method("_accessibilityQuickdeckButtonAdditionalTraits", "uint64()",
              [](Call&) -> Value { return vl::VLAccessibilityTraitNone; })
      .method("_accessibilityQuickdeckElementToFocusAfterClose", "object()",
              [](Call& c) -> Value { return c.self().safeValueForKey("buttonView"); });
}

}  // namespace
