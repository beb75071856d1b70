// The fingerprint flow: each new screen is announced as a screen change, and
// the first enrolment view is an element only in the first phase. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr const char* kController = "DQUIFingerprintEnrollViewController";

Value screenChangedAfterSuper(Call& c) {
  c.super();
  vl::VLAccessibilityPostNotification(vl::VLAccessibilityScreenChangedNotification, Value());
  return {};
}

AX_PLUGIN_CLASSES(registerFingerprintEnrollViewController) {
  SafeCategoryBuilder("DQUIFingerprintEnrollViewControllerAccessibility", kController)
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod(kController, "_startTutorial:", {"void", "bool", nullptr});
        m.validateClassHasInstanceMethod(kController, "transitionToEnrollView:", {"void", "bool", nullptr});
        m.validateClassHasInstanceMethod(kController, "_finishEnrollmentPhaseTwo", {"void", nullptr});
        m.validateClassHasInstanceVariable(kController, "_farrowFirstEnrollView", "DQUICurvesView");
        m.validateClassHasInstanceVariable(kController, "_enrollmentPhaseTwo", "bool");
      })
      .method("_startTutorial:", "void(bool)", [](Call& c) -> Value {
        c.super();
        c.self()
            .safeValueForKey("_farrowFirstEnrollView")
            .send("setIsAccessibilityElement:", !c.self().safeBoolForKey("_enrollmentPhaseTwo"));
        return {};
      })
      .method("_finishEnrollmentPhaseTwo", "void()", screenChangedAfterSuper)
      .method("transitionToEnrollView:", "void(bool)", screenChangedAfterSuper);
}

}  // namespace
