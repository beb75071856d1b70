// The sensor-status button: which sensor is in use and by what; a button
// only when it opens the privacy settings, and never dimmed.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

extern "C" ax::Value accessibilityLocalizedString(const ax::Value& key);

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerSensorStatusButton) {
  SafeCategoryBuilder("YTUISensorStatusButtonAccessibility", "YTUISensorStatusButton")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("YTUISensorActivityData", "sensorType", {"uint64", nullptr});
        m.validateClassHasInstanceMethod("YTUISensorActivityData", "launchToSettings", {"bool", nullptr});
        m.validateClassHasInstanceMethod("YTUISensorStatusButton", "sensorActivityData", {"object", nullptr});
        m.validateClassHasInstanceMethod("YTUISensorStatusButton", "descriptionLabel", {"object", nullptr});
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value data = c.self().safeValueForKey("sensorActivityData");
        Value sensor;
        if (!data.isNil()) {
          switch (data.safeUnsignedIntegerForKey("sensorType")) {
            case 0: sensor = accessibilityLocalizedString(Value("sensor.status.camera")); break;
            case 1: sensor = accessibilityLocalizedString(Value("sensor.status.microphone")); break;
            default: break;
          }
        }
        return __VLAXStringForVariables(
            {sensor, c.self().safeValueForKey("descriptionLabel").send("accessibilityLabel")});
      })
      .method("accessibilityHint", "object()", [](Call& c) -> Value {
        if (!c.self().safeValueForKey("sensorActivityData").safeBoolForKey("launchToSettings")) return {};
        return accessibilityLocalizedString(Value("sensor.status.launch.settings"));
      })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        uint64_t traits = c.super().unsignedValue() & ~vl::VLAccessibilityTraitNotEnabled;
        if (!c.self().safeValueForKey("sensorActivityData").safeBoolForKey("launchToSettings"))
          traits &= ~vl::VLAccessibilityTraitButton;
        return traits;
      });
}

}  // namespace
