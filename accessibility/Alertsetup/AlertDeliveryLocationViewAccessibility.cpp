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
        m.validateClassHasInstanceMethod("AlertDeliveryLocationView", "selected", {"bool", nullptr});
        m.validateClassHasInstanceMethod("AlertDeliveryLocationView", "type", {"uint64", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        static const char* const kKeys[] = {"allow.lockscreen", "allow.history", "allow.banner"};
        const uint64_t type = c.self().safeUnsignedIntegerForKey("type");
        return type < 3 ? accessibilityLocalizedString(Value(kKeys[type])) : Value("");
      })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        uint64_t traits = vl::VLAccessibilityTraitButton;
        if (c.self().safeBoolForKey("selected")) traits |= vl::VLAccessibilityTraitSelected;
        return traits;
      })
      .method("accessibilityIdentifier", "object()",
              [](Call& c) -> Value { return c.self().safeValueForKey("_typeLabel").send("accessibilityLabel"); });
}

}  // namespace
