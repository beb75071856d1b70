// The end of a module's expand or close transition: the expanded platter is
// modal while shown, and the focus moves into the module content, or back
// to the module's button, when the transition has completed.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerContainerTransition) {
  SafeCategoryBuilder("YTUIContentModuleContainerTransitionAccessibility", "YTUIContentModuleContainerTransition")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("YTUIContentModuleContainerTransition", "transitionDidEnd:",
                                         {"void", "bool", nullptr});
        m.validateClassHasInstanceMethod("YTUIContentModuleContainerTransition", "viewController", {"object", nullptr});
        m.validateClassHasInstanceMethod("YTUIContentModuleContainerTransition", "isAppearanceTransition",
                                         {"bool", nullptr});
        m.validateClass("_VLInteractiveHighlightContentView");
        m.validateClass("YTUIContentModuleContainerViewController");
        m.validateClassHasInstanceMethod("YTUIContentModuleContainerViewController", "moduleContentView",
                                         {"object", nullptr});
      })
      .method("transitionDidEnd:", "void(bool)", [](Call& c) -> Value {
        c.super();
        if (!c.arg(0).boolValue()) return {};
        const Value controller = __VLAccessibilityCastAsClass("VLViewController", c.self().safeValueForKey("viewController"));
        if (controller.isNil()) return {};
        const Value element = c.self().send("_axElementToFocusForViewController:", controller);
        const bool appearing = c.self().safeBoolForKey("isAppearanceTransition");
        c.self().send("_axExpandedPlatterModalParentOfView:", element).send("setAccessibilityViewIsModal:", appearing);
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityScreenChangedNotification, element);
        return {};
      })
      .method("_axElementToFocusForViewController:", "object(object)", [](Call& c) -> Value {
        const Value& container = c.arg(0);
        if (container.safeBoolForKey("expanded")) return container.safeValueForKey("moduleContentView");
        const Value content = container.safeValueForKey("contentViewController");
        if (content.respondsToSelector("_accessibilityQuickdeckElementToFocusAfterClose")) {
          const Value focus = content.send("_accessibilityQuickdeckElementToFocusAfterClose");
          if (!focus.isNil()) return focus;
        }
        return container.safeValueForKey("moduleContentView");
      })
      .method("_axExpandedPlatterModalParentOfView:", "object(object)", [](Call& c) -> Value {
        if (AXSafeClassFromString("_VLInteractiveHighlightContentView").isNil()) return {};
        if (!c.arg(0).respondsToSelector("_accessibilityFindAncestor:startWithSelf:")) return {};
        return c.arg(0).send("_accessibilityFindAncestor:startWithSelf:", makeBlock([](const Args& args) -> Value {
                                return !args.empty() && args[0].isKindOfClass("_VLInteractiveHighlightContentView");
                              }),
                              false);
      });
}

}  // namespace
