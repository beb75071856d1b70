// The countdown module's controller: its button reads "timer.button.label"
// with the clock app's identifier, and the duration slider reads the time
// while the timer is idle and the title once it runs.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"

extern "C" ax::Value accessibilityLocalizedString(const ax::Value& key);

namespace {

using namespace ax;

constexpr uint64_t kTimerRunning = 2;

AX_PLUGIN_CLASSES(registerTimerViewController) {
  SafeCategoryBuilder("VZYTTimerViewControllerAccessibility", "VZYTTimerViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("VZYTTimerViewController", "viewDidLoad", {"void", nullptr});
        m.validateClassHasInstanceMethod("VZYTTimerViewController", "sliderView", {"object", nullptr});
        m.validateClassHasInstanceMethod("VZYTTimerViewController", "delegate", {"object", nullptr});
        m.validateClassHasInstanceMethod("VZYTCountdowntile", "timerBackgroundViewController", {"object", nullptr});
        for (const char* member : {"timer", "timeLabel", "titleLabel"})
          m.validateClassHasInstanceMethod("VZYTTimerBackgroundViewController", member, {"object", nullptr});
        m.validateClassHasInstanceMethod("VZYTTimer", "state", {"uint64", nullptr});
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        c.self().safeValueForKey("sliderView").send(
            "_setAccessibilityValueBlock:", makeBlock([weak = WeakRef(c.selfObject())](const Args&) -> Value {
              const Value controller(weak.lock());
              const Value background = controller.safeValueForKey("delegate").safeValueForKey("timerBackgroundViewController");
              const uint64_t state = background.safeValueForKey("timer").safeUnsignedIntegerForKey("state");
              return background.safeValueForKey(state < kTimerRunning ? "timeLabel" : "titleLabel")
                  .send("accessibilityLabel");
            }));
        return {};
      })
      .method("viewDidLoad", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      })
      .method("_accessibilityQuickdeckButtonIdentifier", "object()", [](Call&) -> Value { return "com.orvane.tickwell"; })
      .method("_accessibilityQuickdeckButtonLabel", "object()",
              [](Call&) -> Value { return accessibilityLocalizedString(Value("timer.button.label")); });
}

}  // namespace
