// The quick-action menu's platter: its keyline decoration is hidden from
// assistive technologies once its view is loaded and on every reload of
// accessibility information. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerActionPlatterViewController) {
  SafeCategoryBuilder("LQUIActionPlatterViewControllerAccessibility", "LQUIActionPlatterViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("LQUIActionPlatterViewController", "loadView", {"void", nullptr});
        m.validateClassHasInstanceVariable("LQUIActionPlatterViewController", "_keylinesContainerView", "VLView");
      })
      .method("_axHideKeylinesContainerView", "void()", [](Call& c) -> Value {
        c.self().safeValueForKey("_keylinesContainerView").send("setAccessibilityElementsHidden:", true);
        return {};
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_axHideKeylinesContainerView");
        return {};
      })
      .method("loadView", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_axHideKeylinesContainerView");
        return {};
      });
}

}  // namespace
