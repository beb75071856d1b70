// The opt-in page: the suggested button is identified, the watch picture
// takes the page's label when the page offers one, and an alternate button
// the page does not want is hidden from assistive technologies. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerSetupOptinViewController) {
  SafeCategoryBuilder("WXRSetupOptinViewControllerAccessibility", "WXRSetupOptinViewController")
      .validations([](ValidationManager& m) {
        constexpr const char* kHost = "WXRSetupOptinViewController";
        m.validateClassHasInstanceVariable(kHost, "_suggestedChoiceButton", "VLButton");
        m.validateClassHasInstanceVariable(kHost, "_alternateChoiceButton", "VLButton");
        m.validateClassHasInstanceMethod(kHost, "watchView", {"object", nullptr});
        m.validateClassHasInstanceMethod(kHost, "viewDidLoad", {"void", nullptr});
        m.validateClassHasInstanceMethod(kHost, "wantsAlternateChoicePillButton", {"bool", nullptr});
        m.validateClassHasInstanceMethod(kHost, "wantsAlternateChoiceSystemButton", {"bool", nullptr});
      })
      .method("viewDidLoad", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        const Value self = c.self();
        self.safeValueForKey("_suggestedChoiceButton").send("setAccessibilityIdentifier:", "SuggestedChoiceButton");
        // The page's own label for the picture, where a page provides one.
        if (self.respondsToSelector("_accessibilityLabelForWatchView")) {
          const Value watch = self.safeValueForKey("watchView");
          watch.send("setIsAccessibilityElement:", true);
          watch.send("setAccessibilityLabel:", self.send("_accessibilityLabelForWatchView"));
        }
        if (!self.safeBoolForKey("wantsAlternateChoicePillButton") && !self.safeBoolForKey("wantsAlternateChoiceSystemButton"))
          self.safeValueForKey("_alternateChoiceButton").send("setIsAccessibilityElement:", false);
        return {};
      });
}

}  // namespace
