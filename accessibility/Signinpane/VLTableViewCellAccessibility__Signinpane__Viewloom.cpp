// A table row tagged as holding only a text field: the field takes the row's
// label and the row's own labels are ignored. Main thread.
#include "accessibility/Signinpane/Signinpane.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

bool isTagged(const Value& cell) {
  return cell.safeStringForKey("accessibilityIdentification").stringOr() == signinpane::kTextFieldOnlyTag;
}

AX_PLUGIN_CLASSES(registerTableViewCell) {
  SafeCategoryBuilder("VLTableViewCellAccessibility__Signinpane__Viewloom", "VLTableViewCell")
      .method("didMoveToWindow", "void()", [](Call& c) -> Value {
        if (isTagged(c.self())) c.self().send("_accessibilityLoadAccessibilityInformation");
        return c.super();
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        if (isTagged(c.self()))
          c.self()
              .safeValueForKey("editableTextField")
              .send("setAccessibilityLabel:", c.self().safeValueForKey("textLabel").send("accessibilityLabel"));
        return {};
      })
      .method("_accessibilityIgnoreInternalLabels", "bool()",
              [](Call& c) -> Value { return isTagged(c.self()) ? Value(true) : c.super(); });
}

}  // namespace
