// A list-picker row: read by its title and subtitle; a row showing a
// selection icon is a button that reads selected or not, and a row drawn
// dimmed reads dimmed unless it is the selected one. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr const char* kRow = "Business.ListPickerTableViewCell";

AX_PLUGIN_CLASSES(registerListPickerTableViewCell) {
  SafeCategoryBuilder("ListPickerTableViewCellAccessibility", kRow)
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod(kRow, "titleLabel", {"object", nullptr});
        m.validateClassHasInstanceMethod(kRow, "subtitleLabel", {"object", nullptr});
        m.validateClassHasInstanceMethod(kRow, "accessibilitySelected", {"bool", nullptr});
        m.validateClassHasInstanceMethod(kRow, "iconImageView", {"object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return c.self().send("_accessibilityStringForLabelKeyValues:", "titleLabel, subtitleLabel");
      })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        uint64_t traits = c.super().unsignedValue();
        const Value content = c.self().safeVLViewForKey("contentView");
        // Without a content view nothing says the row is dimmed.
        const bool dimmed = !content.isNil() && content.safeDoubleForKey("alpha") < 1.0;
        const bool hasIcon =
            !__VLAccessibilityCastAsClass("VLImageView", c.self().safeValueForKey("iconImageView")).send("image").isNil();
        if (c.self().safeBoolForKey("accessibilitySelected")) {
          if (hasIcon) traits |= vl::VLAccessibilityTraitSelected | vl::VLAccessibilityTraitButton;
        } else if (dimmed) {
          traits |= vl::VLAccessibilityTraitNotEnabled;
        } else if (hasIcon) {
          traits = (traits & ~vl::VLAccessibilityTraitSelected) | vl::VLAccessibilityTraitButton;
        }
        return traits;
      });
}

}  // namespace
