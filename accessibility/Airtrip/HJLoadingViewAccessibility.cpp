// The loading view: an element only while it is not visible, without a
// label of its own. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerLoadingView) {
  SafeCategoryBuilder("HJLoadingViewAccessibility", "HJLoadingView")
      .method("isAccessibilityElement", "bool()", [](Call& c) -> Value {
        const Value view = __VLAccessibilityCastAsClass("VLView", c.self());
        return !view.isNil() && !view.send("_accessibilityViewIsVisible").boolValue();
      })
      .method("accessibilityLabel", "object()", [](Call&) -> Value { return {}; });
}

}  // namespace
