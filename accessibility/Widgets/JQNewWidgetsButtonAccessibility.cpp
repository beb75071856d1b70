// The button that announces new widgets: named by its text, activated
// through its overlay button. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerNewWidgetsButton) {
  SafeCategoryBuilder("JQNewWidgetsButtonAccessibility", "JQNewWidgetsButton")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("JQNewWidgetsButton", "text", {"object", nullptr});
        m.validateClassHasInstanceVariable("JQNewWidgetsButton", "_overlayButton", "VLButton");
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()",
              [](Call& c) -> Value { return __VLAccessibilityCastAsClass("QNString", c.self().safeValueForKey("text")); })
      .method("accessibilityActivate", "bool()", [](Call& c) -> Value {
        return c.self().safeValueForKey("_overlayButton").send("accessibilityActivate").boolValue();
      });
}

}  // namespace
