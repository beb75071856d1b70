// The account sign-in form tags its user-name row as a text-field-only row.
// Main thread.
#include "accessibility/Signinpane/Signinpane.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerSignInViewController) {
  SafeCategoryBuilder("NHWOrvaneIDSignInViewControllerAccessibility", "NHWOrvaneIDSignInViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("NHWOrvaneIDSignInViewController", "usernameCell", {"object", nullptr});
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        __VLAccessibilityCastAsClass("VLTableViewCell", c.self().safeValueForKey("usernameCell"))
            .send("accessibilitySetIdentification:", signinpane::kTextFieldOnlyTag);
        return {};
      });
}

}  // namespace
