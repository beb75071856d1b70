// The module button view: a pill-shaped path, button traits of its own
// (unless its controller set a traits block), and the open and close
// actions of its module.
#include "accessibility/Togglery/Hooks.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/viewloom/Quickdeck.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerButtonModuleView) {
  SafeCategoryBuilder("YTUIButtonModuleViewAccessibility", "YTUIButtonModuleView")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("YTUIButtonModuleView", "VLControl");
        m.validateClassHasInstanceVariable("YTUIButtonModuleView", "_highlightedBackgroundView", "VLView");
      })
      .method("accessibilityPath", "object()", [](Call& c) -> Value {
        const double radius =
            c.self().safeValueForKey("_highlightedBackgroundView").safeDoubleForKey("_continuousCornerRadius");
        const Value pill = AXSafeClassFromString("VLBezierPath")
                               .send("_bezierPathWithPillRect:cornerRadius:", c.self().send("bounds"), radius);
        return vl::VLAccessibilityConvertPathToScreenCoordinates(pill, c.self());
      })
      .method("isAccessibilityElement", "bool()", [](Call& c) -> Value {
        const Value userDefined = c.self().send("isAccessibilityUserDefinedElement");
        if (!userDefined.isNil()) return userDefined.boolValue();
        return c.self().send("_accessibilityViewIsVisible").boolValue() &&
               c.self().send("superview").send("_accessibilityViewIsVisible").boolValue();
      })
      .method("_accesibilityRawTraits", "uint64()", [](Call& c) -> Value { return togglery::rawButtonTraits(c.self()); })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value { return togglery::buttonViewTraits(c.self()); })
      .method("accessibilityCustomActions", "object()",
              [](Call& c) -> Value { return togglery::customActionsWithOpenClose(c.self(), c.super()); });
}

}  // namespace
