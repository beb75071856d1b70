// The nearby-sharing panel's active-icon placeholder: an element while
// visible, with label, hint and value. Main thread.
#include "accessibility/Passalong/Passalong.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;
using passalong::localized;

// Visibility is asked for on each query and not stored, so the icon stops being an element once it
// is hidden, with no flag to keep in step.
Value visible(Call& c) { return c.self().send("_accessibilityViewIsVisible"); }

// None of these methods calls super, so whatever label, hint or value the host view has is
// replaced and not extended.
AX_PLUGIN_CLASSES(registerActiveIconView) {
  SafeCategoryBuilder("QJBeamtossActiveIconViewAccessibility", "QJBeamtossActiveIconView")
      .method("isAccessibilityElement", "bool()", visible)
      .method("accessibilityLabel", "object()", [](Call&) -> Value { return localized("placeholder.view.label"); })
      .method("accessibilityHint", "object()", [](Call&) -> Value { return localized("placeholder.view.hint"); })
      .method("accessibilityValue", "object()", [](Call&) -> Value { return localized("placeholder.view.value"); });
}

}  // namespace
