// The panel's layout view is identified for automation.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerLayoutView) {
  SafeCategoryBuilder("YTUILayoutViewAccessibility", "YTUILayoutView")
      .validations([](ValidationManager& m) { m.validateClassIsKindOfClass("YTUILayoutView", "VLView"); })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("setAccessibilityIdentifier:", "QuickdeckLayoutView");
        return {};
      })
      .method("didMoveToWindow", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      });
}

}  // namespace
