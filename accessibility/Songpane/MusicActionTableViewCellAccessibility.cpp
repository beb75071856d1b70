// An action row: labelled by its title, disabled while shown so. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

// Answers three accessibility questions for an action cell. It is always an element, its label is
// the host's title, and its traits are the host's own plus the disabled bit while the cell
// displays that way. Nothing is stored, so each request reads the host's current state.
AX_PLUGIN_CLASSES(registerActionCell) {
  SafeCategoryBuilder("MusicActionTableViewCellAccessibility", "MusicActionTableViewCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("MusicActionTableViewCell", "title", {"object", nullptr});
        m.validateClassHasInstanceMethod("MusicActionTableViewCell", "isDisplayingAsDisabled", {"bool", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value { return c.self().safeValueForKey("title"); })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        // Starting from super's traits means the bit below is added to them and does not replace
        // them.
        uint64_t traits = c.super().unsignedValue();
        if (c.self().safeBoolForKey("isDisplayingAsDisabled")) traits |= vl::VLAccessibilityTraitNotEnabled;
        return traits;
      });
}

}  // namespace
