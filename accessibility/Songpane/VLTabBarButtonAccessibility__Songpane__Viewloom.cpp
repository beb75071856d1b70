// Tab buttons in the tab-bar customizing sheet: an unselected button is
// disabled and not draggable. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerTabBarButton) {
  SafeCategoryBuilder("VLTabBarButtonAccessibility__Songpane__Viewloom", "VLTabBarButton")
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        uint64_t traits = c.super().unsignedValue();
        const Value customizeView = AXSafeClassFromString("VLTabBarCustomizeView");
        if (!customizeView.isNil() && !c.self().send("_accessibilityAncestorIsKindOf:", customizeView).isNil() &&
            !c.self().safeBoolForKey("_isSelected"))
          traits = (traits | vl::VLAccessibilityTraitNotEnabled) & ~vl::VLAccessibilityTraitDraggable;
        return traits;
      });
}

}  // namespace
