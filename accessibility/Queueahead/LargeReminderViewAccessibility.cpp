// A reminder: one element reading the reminder wording and its labels in
// on-screen order, with a hint. Main thread.
#include "accessibility/Queueahead/Queueahead.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerLargeReminderView) {
  SafeCategoryBuilder("LargeReminderViewAccessibility", "Queueahead.LargeReminderView")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return __VLAXStringForVariables(
            {accessibilityLocalizedString(Value("reminder.title")),
             accessibilityLabelFromSortedLabelsInsideView(__VLAccessibilityCastAsClass("VLView", c.self()))});
      })
      .method("accessibilityHint", "object()", [](Call&) -> Value { return accessibilityLocalizedString(Value("reminder.hint")); });
}

}  // namespace
