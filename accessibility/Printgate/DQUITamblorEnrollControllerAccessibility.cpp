// While the coaching screen shows, only its instruction is reachable; when it
// hides, the enrolment screen comes back and its instruction is focused.
// Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

// The same class name serves the category's target and the validations, so the two can't drift
// apart.
constexpr const char* kController = "DQUITamblorEnrollController";

AX_PLUGIN_CLASSES(registerEnrollController) {
  SafeCategoryBuilder("DQUITamblorEnrollControllerAccessibility", kController)
      .validations([](ValidationManager& m) {
        // The links of the key paths used below are checked one by one here, so a renamed host
        // member shows up as a failed validation.
        m.validateClassHasInstanceMethod("DQUITamblorInstructionView", "instructionLabel", {"object", nullptr});
        m.validateClassHasInstanceMethod(kController, "coachingController", {"object", nullptr});
        m.validateClassHasInstanceMethod("DQUITamblorCoachingController", "instructionView", {"object", nullptr});
        m.validateClassHasInstanceMethod(kController, "enrollViewController", {"object", nullptr});
        m.validateClassHasInstanceVariable("DQUITamblorEnrollViewController", "_instructionView",
                                           "DQUITamblorInstructionView");
        m.validateClassHasInstanceMethod(kController, "setCoachingHidden:animated:", {"void", "bool", "bool", nullptr});
      })
      .method("setCoachingHidden:animated:", "void(bool, bool)", [](Call& c) -> Value {
        // The host's own change runs first, so the lookups below see the screens as it leaves
        // them.
        c.super();
        const bool hidden = c.arg(0).boolValue();
        // The flag describes the coaching screen, so the enrolment view gets its negation: hidden
        // = false hides the enrolment elements, hidden = true exposes them again.
        __VLAccessibilityCastAsClass("VLView", c.self().safeValueForKeyPath("enrollViewController.view"))
            .send("setAccessibilityElementsHidden:", !hidden);
        const Value label = c.self().safeValueForKeyPath(hidden ? "enrollViewController.instructionView.instructionLabel"
                                                                : "coachingController.instructionView.instructionLabel");
        // Without a label nothing is posted, since a layout change with no element would leave the
        // choice of focus to the screen reader.
        if (!label.isNil()) vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, label);
        return {};
      });
}

}  // namespace
