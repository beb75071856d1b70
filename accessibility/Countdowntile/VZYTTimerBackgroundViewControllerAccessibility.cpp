// The countdown header reads as one element that updates frequently: the
// title as label and the shown time as a spoken duration.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Quickdeck.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerTimerBackgroundViewController) {
  SafeCategoryBuilder("VZYTTimerBackgroundViewControllerAccessibility", "VZYTTimerBackgroundViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("VZYTTimerBackgroundViewController", "viewDidLoad", {"void", nullptr});
        for (const char* member : {"headerView", "titleLabel", "timeLabel"})
          m.validateClassHasInstanceMethod("VZYTTimerBackgroundViewController", member, {"object", nullptr});
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        const Value header = c.self().safeValueForKey("headerView");
        const Value title = c.self().safeValueForKey("titleLabel");
        const Value time = c.self().safeValueForKey("timeLabel");
        header.send("setIsAccessibilityElement:", true);
        title.send("setIsAccessibilityElement:", false);
        time.send("setIsAccessibilityElement:", false);
        header.send("setAccessibilityTraits:", vl::VLAccessibilityTraitUpdatesFrequently);
        // The blocks keep the labels: the header reads them live.
        header.send("_setAccessibilityLabelBlock:", makeBlock([title](const Args&) -> Value {
                      return __VLAXStringForVariables({title.send("accessibilityLabel")});
                    }));
        header.send("_setAccessibilityValueBlock:", makeBlock([time](const Args&) -> Value {
                      return vl::AXLocalizeDurationTime(time.send("accessibilityLabel"));
                    }));
        header.send("_setAccessibilityFrameBlock:", makeBlock([title, time](const Args&) -> Value {
                      return unionRect(title.send("accessibilityFrame").rectValue(),
                                         time.send("accessibilityFrame").rectValue());
                    }));
        return {};
      })
      .method("viewDidLoad", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      });
}

}  // namespace
