// The cell that holds the alert-location choices is no element itself.
// Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerAlertDeliveryTypeCell) {
  SafeCategoryBuilder("AlertDeliveryTypeCellAccessibility", "AlertDeliveryTypeCell")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return false; })
      .method("accessibilityLabel", "object()", [](Call&) -> Value { return {}; });
}

}  // namespace
