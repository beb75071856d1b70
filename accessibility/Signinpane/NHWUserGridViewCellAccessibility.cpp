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
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return __VLAccessibilityCastAsClass("VLLabel", c.self().safeValueForKey("mNameLabel")).send("text");
      })
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitButton; })
      .method("accessibilityHint", "object()", [](Call&) -> Value { return signinpane::localized("login.cell.hint"); });
}

}  // namespace
