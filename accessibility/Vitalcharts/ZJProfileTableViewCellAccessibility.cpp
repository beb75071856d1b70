// A profile field: its name as label and its value as value; while editing
// the cell answers as the host's does. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

Value textOrNil(const Value& v) { return v.isString() ? v : Value(); }

AX_PLUGIN_CLASSES(registerProfileCell) {
  SafeCategoryBuilder("ZJProfileTableViewCellAccessibility", "ZJProfileTableViewCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("ZJProfileTableViewCell", "displayName", {"object", nullptr});
        m.validateClassHasInstanceMethod("ZJProfileTableViewCell", "displayValue", {"object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call& c) -> Value {
        if (!c.self().safeBoolForKey("isEditing")) return true;
        return c.super();
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value { return textOrNil(c.self().safeValueForKey("displayName")); })
      .method("accessibilityValue", "object()", [](Call& c) -> Value { return textOrNil(c.self().safeValueForKey("displayValue")); });
}

}  // namespace
