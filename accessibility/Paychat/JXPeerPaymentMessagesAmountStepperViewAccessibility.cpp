// The amount stepper: an adjustable element whose value is the amount shown;
// after number-pad input it reads the amount aloud once typing has paused
// for a second, as invalid when the host rejected the entry with a shake.
// Main thread; the read-out block runs on the main queue.
#include "accessibility/Paychat/Paychat.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/MainQueue.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/SystemUI.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr const char* kStepper = "JXPeerPaymentMessagesAmountStepperView";
// Pause after the last key press before the amount is read out.
constexpr double kReadOutDelay = 1.0;

const char kSpeakAmountTimerKey = 0;
const char kHasInvalidAmountKey = 0;

AX_PLUGIN_CLASSES(registerAmountStepperView) {
  SafeCategoryBuilder("JXPeerPaymentMessagesAmountStepperViewAccessibility", kStepper)
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod(kStepper, "_decrementAmount", {"void", nullptr});
        m.validateClassHasInstanceMethod(kStepper, "_incrementAmount", {"void", nullptr});
        m.validateClassHasInstanceVariable(kStepper, "_amountLabel", "VLLabel");
        m.validateClassHasInstanceMethod(kStepper, "keypadVisible", {"bool", nullptr});
        m.validateClassHasInstanceMethod(kStepper, "handleNumberPadAction:", {"void", "uint64", nullptr});
        m.validateClassHasInstanceMethod(kStepper, "_shakeAmountLabel", {"void", nullptr});
      })
      .method("_axSpeakAmountTimer", "object()",
              [](Call& c) -> Value { return __VLAccessibilityGetAssociatedObject(c.self(), &kSpeakAmountTimerKey); })
      .method("_axSetSpeakAmountTimer:", "void(object)", [](Call& c) -> Value {
        __VLAccessibilitySetAssociatedObject(c.self(), &kSpeakAmountTimerKey, c.arg(0));
        return {};
      })
      .method("_axHasInvalidAmount", "bool()",
              [](Call& c) -> Value { return __VLAccessibilityGetAssociatedBool(c.self(), &kHasInvalidAmountKey); })
      .method("_axSetHasInvalidAmount:", "void(bool)", [](Call& c) -> Value {
        __VLAccessibilitySetAssociatedBool(c.self(), &kHasInvalidAmountKey, c.arg(0).boolValue());
        return {};
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call&) -> Value { return paychat::localized("amount.text"); })
      .method("accessibilityValue", "object()",
              [](Call& c) -> Value { return c.self().safeValueForKey("_amountLabel").send("accessibilityLabel"); })
      .method("accessibilityHint", "object()", [](Call& c) -> Value {
        const Value visible = c.self().safeValueForKey("keypadVisible");
        if (visible.isNil()) return {};
        return paychat::localized(visible.boolValue() ? "dismiss.keypad.hint" : "show.keypad.hint");
      })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        return c.super().unsignedValue() | vl::VLAccessibilityTraitAdjustable;
      })
      .method("accessibilityIncrement", "void()", [](Call& c) -> Value {
        AXPerformSafeBlock([&] { c.self().send("_incrementAmount"); });
        return {};
      })
      .method("accessibilityDecrement", "void()", [](Call& c) -> Value {
        AXPerformSafeBlock([&] { c.self().send("_decrementAmount"); });
        return {};
      })
      .method("handleNumberPadAction:", "void(uint64)", [](Call& c) -> Value {
        const Value self = c.self();
        self.send("_axSetHasInvalidAmount:", false);
        c.super();  // a rejected entry shakes the label, which sets the flag again
        auto timer = self.send("_axSpeakAmountTimer").as<AXDispatchTimer>();
        if (!timer) {
          // Scheduling on this timer replaces the pending read-out.
          timer = AXDispatchTimer::initWithTargetSerialQueue(MainQueue::shared());
          self.send("_axSetSpeakAmountTimer:", Value(timer));
        }
        // The block keeps the stepper until it has run.
        timer->afterDelay(kReadOutDelay, [self] {
          const Value prefix =
              paychat::localized(self.send("_axHasInvalidAmount").boolValue() ? "invalid.amount.text" : "amount.text");
          vl::VLAccessibilitySpeakOrQueueIfNeeded(__VLAXStringForVariables({prefix, self.send("accessibilityValue")}));
        });
        return {};
      })
      .method("_shakeAmountLabel", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_axSetHasInvalidAmount:", true);
        return {};
      })
      .method("dealloc", "void()", [](Call& c) -> Value {
        c.self().send("_axSetSpeakAmountTimer:", Value());
        return c.super();
      });
}

}  // namespace
