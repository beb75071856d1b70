// An information cell is one element: its header, then its data views.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerInfoCellView) {
  SafeCategoryBuilder("_TVInfoCellViewAccessibility", "_TVInfoCellView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("_TVInfoCellView", "headerContentView", {"object", nullptr});
        m.validateClassHasInstanceMethod("_TVInfoCellView", "dataViews", {"object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value header = __VLAccessibilityCastAsClass("VLView", c.self().safeValueForKey("headerContentView"));
        const Value dataViews = __VLAccessibilityCastAsClass("QNArray", c.self().safeValueForKey("dataViews"));
        return __VLAXStringForVariables({header, VLAXLabelForElements(dataViews)});
      });
}

}  // namespace
