// The event's map: one element with a hint. Main thread.
#include "accessibility/Queueahead/Queueahead.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerMapView) {
  SafeCategoryBuilder("MapViewAccessibility", "Queueahead.MapView")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityHint", "object()", [](Call&) -> Value { return accessibilityLocalizedString(Value("mapview.hint")); });
}

}  // namespace
