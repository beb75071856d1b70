// The nearby-sharing panel's turn-on icon: a button while visible. Main
// thread.
#include "accessibility/Passalong/Passalong.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;
using passalong::localized;

// Hands the view's current visibility straight back, so a hidden icon cannot be reached.
Value visible(Call& c) { return c.self().send("_accessibilityViewIsVisible"); }

// Super is not called for the traits, so Button is the whole result and traits set on the host
// view do not show through.
AX_PLUGIN_CLASSES(registerIconView) {
  SafeCategoryBuilder("QJBeamtossIconViewAccessibility", "QJBeamtossIconView")
      .method("isAccessibilityElement", "bool()", visible)
      .method("accessibilityLabel", "object()", [](Call&) -> Value { return localized("tap.to.turn.on.button"); })
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitButton; });
}

}  // namespace
