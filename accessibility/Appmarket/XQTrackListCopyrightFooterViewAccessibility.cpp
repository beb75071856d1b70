// The copyright footer is one element reading its text.
#include "accessibility/common/Registration.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerTrackListCopyrightFooterView) {
  SafeCategoryBuilder("XQTrackListCopyrightFooterViewAccessibility", "XQTrackListCopyrightFooterView")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value { return c.self().safeValueForKey("text"); });
}

}  // namespace
