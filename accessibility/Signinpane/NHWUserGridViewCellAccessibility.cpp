// A user tile of the login grid: a button named by the user. Main thread.
#include "accessibility/Signinpane/Signinpane.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerUserGridViewCell) {
  SafeCategoryBuilder("NHWUserGridViewCellAccessibility", "NHWUserGridViewCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("NHWUserGridViewCell", "mNameLabel", "VLLabel");
      })
      .method("isAccessibilityElement", "B", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "@", [](Call& c) -> Value {
        return __VLAccessibilityCastAsClass("VLLabel", c.self().safeValueForKey("mNameLabel")).send("text");
      })
      .method("accessibilityTraits", "Q", [](Call&) -> Value { return vl::VLAccessibilityTraitButton; })
      .method("accessibilityHint", "@", [](Call&) -> Value { return signinpane::localized("login.cell.hint"); });
}

}  // namespace
