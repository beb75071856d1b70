// A class to pick: a button that never reads as selected, with a hint. Main
// thread.
#include "accessibility/Signinpane/Signinpane.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerNHWClassTableViewCell) {
  SafeCategoryBuilder("NHWClassTableViewCellAccessibility", "NHWClassTableViewCell")
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        return (c.super().unsignedValue() | vl::VLAccessibilityTraitButton) & ~vl::VLAccessibilityTraitSelected;
      })
      .method("accessibilityHint", "object()", [](Call&) -> Value { return signinpane::localized("class.select.cell.hint"); });
}

}  // namespace
