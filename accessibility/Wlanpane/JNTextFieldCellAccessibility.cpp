// A join-form row: its text field reads the row's label, which is no
// element of its own. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerTextFieldCell) {
  SafeCategoryBuilder("JNTextFieldCellAccessibility", "JNTextFieldCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("JNTextFieldCell", "label", {"object", nullptr});
        m.validateClassHasInstanceMethod("JNTextFieldCell", "textField", {"object", nullptr});
      })
      .method("awakeFromNib", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        c.self().safeValueForKey("label").send("setIsAccessibilityElement:", false);
        const WeakRef row = c.selfObject();
        c.self().safeValueForKey("textField").send("_setAccessibilityLabelBlock:", makeBlock([row](const Args&) -> Value {
          return Value(row.lock()).safeValueForKey("label").send("accessibilityLabel");
        }));
        return {};
      });
}

}  // namespace
