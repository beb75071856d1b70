// A category title row: one header element read from its title label.
// Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerCategoryTitleCell) {
  SafeCategoryBuilder("ZJHealthDataCategoryTitleTableViewCellAccessibility", "ZJHealthDataCategoryTitleTableViewCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("ZJHealthDataCategoryTitleTableViewCell", "_titleLabel", "VLLabel");
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()",
              [](Call& c) -> Value { return c.self().safeValueForKey("_titleLabel").send("accessibilityLabel"); })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        return c.self().safeValueForKey("_titleLabel").send("accessibilityTraits").unsignedValue() |
               vl::VLAccessibilityTraitHeader;
      });
}

}  // namespace
