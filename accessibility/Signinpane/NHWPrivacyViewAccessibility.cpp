// The privacy notice's more-information button keeps a label of its own,
// whatever title the host gives it. Main thread.
#include "accessibility/Signinpane/Signinpane.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerPrivacyView) {
  SafeCategoryBuilder("NHWPrivacyViewAccessibility", "NHWPrivacyView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("NHWPrivacyView", "setButtonTitle:", {"void", "object", nullptr});
        m.validateClassHasInstanceVariable("NHWPrivacyView", "_moreInfoButton", "VLButton");
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityMungeMoreButtonLabel");
        return {};
      })
      .method("setButtonTitle:", "void(object)", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityMungeMoreButtonLabel");
        return {};
      })
      .method("_accessibilityMungeMoreButtonLabel", "void()", [](Call& c) -> Value {
        c.self().safeValueForKey("_moreInfoButton").send("setAccessibilityLabel:",
                                                          signinpane::localized("learn.more.label"));
        return {};
      });
}

}  // namespace
