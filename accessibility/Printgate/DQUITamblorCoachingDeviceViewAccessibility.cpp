// The coaching picture of the device: an image element framed by the device
// drawing inside it. Main thread.
#include "accessibility/Printgate/Printgate.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerCoachingDeviceView) {
  SafeCategoryBuilder("DQUITamblorCoachingDeviceViewAccessibility", "DQUITamblorCoachingDeviceView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("DQUITamblorCoachingDeviceView", "deviceView", {"object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        return c.super().unsignedValue() | vl::VLAccessibilityTraitImage;
      })
      .method("accessibilityLabel", "object()",
              [](Call&) -> Value { return printgate::localized("coaching.device.view.label"); })
      .method("accessibilityFrame", "struct ZRRect()", [](Call& c) -> Value {
        const Value device = c.self().safeValueForKey("deviceView");
        return device.isNil() ? c.super() : device.send("accessibilityFrame");
      })
      .method("_accessibilityOverridesInvalidFrames", "bool()", [](Call&) -> Value { return true; });
}

}  // namespace
