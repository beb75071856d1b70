// The overlay's scroll view: while the panel is fully presented (state 2),
// its content starts below the panel header.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

constexpr uint64_t kPresented = 2;

AX_PLUGIN_CLASSES(registerScrollView) {
  SafeCategoryBuilder("YTUIScrollViewAccessibility", "YTUIScrollView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("YTUIModularQuickdeckOverlayViewController", "presentationState",
                                         {"uint64", nullptr});
        m.validateClassHasInstanceMethod("YTUIModularQuickdeckOverlayViewController", "overlayScrollView",
                                         {"object", nullptr});
        m.validateClassHasInstanceMethod("YTUIModularQuickdeckOverlayViewController", "overlayHeaderView",
                                         {"object", nullptr});
      })
      .method("_accessibilityContentInset", "struct VLEdgeInsets()", [](Call& c) -> Value {
        VLEdgeInsets insets = c.super().insetsValue();
        const Value ancestor = c.self().send(
            "_accessibilityFindAncestor:startWithSelf:", makeBlock([](const Args& args) -> Value {
              return !args.empty() && args[0].send("_accessibilityViewController")
                                          .isKindOfClass("YTUIModularQuickdeckOverlayViewController");
            }),
            true);
        const Value overlay = ancestor.send("_accessibilityViewController");
        if (overlay.isNil() || overlay.safeUnsignedIntegerForKey("presentationState") != kPresented) return insets;
        if (!overlay.safeValueForKey("overlayScrollView").isEqual(c.self())) return insets;
        insets.top = overlay.safeValueForKey("overlayHeaderView").safeZRRectForKey("frame").size.height;
        return insets;
      });
}

}  // namespace
