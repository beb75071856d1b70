// The face-scan screen: its instruction is a header, its ring learns its
// controller, and state changes speak positioning help: "positioned" when the
// face is placed, help 3.0 s into a positioning problem, the instruction
// again 0.2 s after a sub-state change while scanning, and help 5.0 s after a
// positioning sub-state if it still holds. Main thread; the delayed blocks and
// the one-shot timer hold the controller until they run.
#include "accessibility/Printgate/Printgate.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/MainQueue.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Quickdeck.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;
using printgate::localized;

constexpr const char* kController = "DQUITamblorEnrollViewController";
constexpr double kHelpAfterStateSeconds = 3.0;
constexpr double kInstructionAgainSeconds = 0.2;
constexpr double kHelpAfterSubstateSeconds = 5.0;

// Decides both whether a sub-state change starts the help timer and whether help is still due when
// that timer fires, so the two checks always agree.
bool isPositioningProblem(int64_t substate) { return substate == 1 || substate == 2 || substate == 6; }
// Sub-state changes are spoken about only in these two states; elsewhere they pass silently.
bool isScanning(int64_t state) { return state == 5 || state == 7; }

AX_PLUGIN_CLASSES(registerEnrollViewController) {
  SafeCategoryBuilder("DQUITamblorEnrollViewControllerAccessibility", kController)
      .validations([](ValidationManager& m) {
        m.validateClass("DQUITamblorPillContainerView");
        m.validateClassHasInstanceVariable(kController, "_instructionView", "DQUITamblorInstructionView");
        m.validateClassHasInstanceMethod("DQUITamblorInstructionView", "instructionLabel", {"object", nullptr});
        m.validateClassHasInstanceMethod("DQUITamblorInstructionView", "detailLabel", {"object", nullptr});
        m.validateClassHasInstanceVariable(kController, "_state", "int32");
        m.validateClassHasInstanceVariable(kController, "_substate", "int32");
        m.validateClassHasInstanceVariable(kController, "_enrollView", "DQUITamblorEnrollView");
        m.validateClassHasInstanceVariable("DQUITamblorEnrollView", "_pillContainer", "DQUITamblorPillContainerView");
        m.validateClassIsKindOfClass(kController, "VLViewController");
        m.validateClassHasInstanceMethod(kController, "finalizeInstructionAnimation", {"void", nullptr});
        m.validateClassHasInstanceMethod(kController, "_setState:animated:completion:",
                                         {"void", "int32", "bool", "block", nullptr});
        m.validateClassHasInstanceMethod(kController, "_setSubstate:animated:", {"void", "int32", "bool", nullptr});
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        // The label hangs off an instance variable of the controller, so this must run when the
        // instruction view exists; viewDidLoad calls it after the host's own loading.
        c.self()
            .safeValueForKeyPath("_instructionView.instructionLabel")
            .send("setAccessibilityTraits:", vl::VLAccessibilityTraitHeader);
        // The ring needs the controller later, to read its state before each nudge. The cast
        // checks that the ring carries the category that implements this setter.
        __VLAccessibilityCastAsSafeCategory("DQUITamblorPillContainerViewAccessibility",
                                            c.self().safeValueForKeyPath("_enrollView._pillContainer"))
            .send("_accessibilitySetTamblorEnrollViewController:", c.self());
        return {};
      })
      .method("viewDidLoad", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      })
      .method("_setState:animated:completion:", "void(int32, bool, block)", [](Call& c) -> Value {
        // The old state has to be read before super, which overwrites it; afterwards every call
        // would look like no change.
        const int32_t old = c.self().safeIntForKey("_state");
        c.super();
        const int64_t state = c.arg(0).integerValue();
        // Setting the same state again stays silent, and so does every change while the screen
        // reader is off.
        if (state == old || !vl::VLAccessibilityIsReadwellRunning()) return {};
        if (state == 5) {
          vl::VLAccessibilitySpeakAndDoNotBeInterrupted(localized("tamblor.positioning.correct"));
        } else if (state == 3) {
          const Value controller = c.self();
          AXPerformBlockOnMainThreadAfterDelay(kHelpAfterStateSeconds, [controller] {
            // Three seconds later the user may have moved on, so the state is read again. Going 3,
            // then 5 after one second, speaks only the "correct" text. The check sees the state
            // and not its history: leaving 3 and coming back in time still satisfies it.
            if (controller.safeIntForKey("_state") == 3)
              vl::VLAccessibilitySpeakAndDoNotBeInterrupted(localized("tamblor.positioning.help"));
          });
        }
        return {};
      })
      .method("_setSubstate:animated:", "void(int32, bool)", [](Call& c) -> Value {
        // As with the state, the old value is only available before super runs.
        const int32_t old = c.self().safeIntForKey("_substate");
        c.super();
        const int64_t substate = c.arg(0).integerValue();
        // The sub-state comes from the argument, but the scanning check reads the controller's
        // current state.
        if (substate == old || !isScanning(c.self().safeIntForKey("_state"))) return {};
        const Value controller = c.self();
        // This runs for any changed sub-state, also one that returns to 0. Two quick changes
        // therefore speak the instruction twice, since no block cancels an earlier one.
        AXPerformBlockOnMainThreadAfterDelay(kInstructionAgainSeconds, [controller] {
          const Value instruction = controller.safeValueForKey("_instructionView");
          // Label and detail are joined into one utterance, for example "Move your head slowly, to
          // complete the circle". They are read when the block runs, so text set during the delay
          // is included.
          vl::VLAccessibilitySpeak(__VLAXStringForVariables(
              {instruction.safeValueForKey("instructionLabel"), instruction.safeValueForKey("detailLabel")}));
        });
        // The timer fires once and calls _axProvidePositioningInstruction by selector, so that
        // method's name must match the string here.
        if (isPositioningProblem(substate))
          AXSafeClassFromString("QNTimer").send("scheduledTimerWithTimeInterval:target:selector:userInfo:repeats:",
                                                kHelpAfterSubstateSeconds, controller,
                                                Value::selector("_axProvidePositioningInstruction"), Value(), false);
        return {};
      })
      .method("_axProvidePositioningInstruction", "void()", [](Call& c) -> Value {
        // Any of the positioning sub-states counts, not just the one that started the timer: a
        // change from 2 to 1 within the 5.0 s still leads to help, a change to 0 does not.
        if (isPositioningProblem(c.self().safeIntForKey("_substate")))
          vl::VLAccessibilitySpeak(localized("tamblor.positioning.help"));
        return {};
      });
}

}  // namespace
