// One element per local search result, read by its name and detail lines.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerResultView) {
  SafeCategoryBuilder("JYResultViewAccessibility", "JYResultView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("JYResultView", "_nameLabel", "_ZNUILabel");
        m.validateClassHasInstanceVariable("JYResultView", "_detailLine1aLabel", "_ZNUILabel");
        m.validateClassHasInstanceVariable("JYResultView", "_detailLine1bLabel", "_ZNUILabel");
        m.validateClassHasInstanceVariable("JYResultView", "_detailLine2Label", "ZNTransitInfoLabelView");
        m.validateClassHasInstanceVariable("JYResultView", "_placeDataMapItem", "ZNMapItem");
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value& self = c.self();
        return __VLAXStringForVariables({self.safeValueForKey("_nameLabel"), self.safeValueForKey("_detailLine1aLabel"),
                                         self.safeValueForKey("_detailLine1bLabel"),
                                         self.safeValueForKey("_detailLine2Label")});
      });
}

}  // namespace
