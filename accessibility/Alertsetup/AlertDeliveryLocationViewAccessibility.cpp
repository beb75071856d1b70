// An alert-location choice (lock screen, history, banner) as a selectable
// button. Main thread.
#include "accessibility/Alertsetup/Alertsetup.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerAlertDeliveryLocationView) {
  SafeCategoryBuilder("AlertDeliveryLocationViewAccessibility", "AlertDeliveryLocationView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("AlertDeliveryLocationView", "_typeLabel", "VLLabel");
        m.validateClassHasInstanceMethod("AlertDeliveryLocationView", "selected", {"B", nullptr});
        m.validateClassHasInstanceMethod("AlertDeliveryLocationView", "type", {"Q", nullptr});
      })
      .method("isAccessibilityElement", "B", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "@", [](Call& c) -> Value {
        static const char* const kKeys[] = {"allow.lockscreen", "allow.history", "allow.banner"};
        const uint64_t type = c.self().safeUnsignedIntegerForKey("type");
        return type < 3 ? accessibilityLocalizedString(Value(kKeys[type])) : Value("");
      })
      .method("accessibilityTraits", "Q", [](Call& c) -> Value {
        uint64_t traits = vl::VLAccessibilityTraitButton;
        if (c.self().safeBoolForKey("selected")) traits |= vl::VLAccessibilityTraitSelected;
        return traits;
      })
      .method("accessibilityIdentifier", "@",
              [](Call& c) -> Value { return c.self().safeValueForKey("_typeLabel").send("accessibilityLabel"); });
}

}  // namespace
