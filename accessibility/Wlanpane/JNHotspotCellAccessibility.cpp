// A nearby personal hotspot: the device name with its cellular signal,
// cellular technology and battery level; its battery icon is never an
// element of its own. Main thread.
#include "accessibility/Wlanpane/Wlanpane.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerHotspotCell) {
  SafeCategoryBuilder("JNHotspotCellAccessibility", "JNHotspotCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("VLView", "didMoveToWindow", {"void", nullptr});
        m.validateClassIsKindOfClass("JNHotspotCell", "VLView");
        m.validateClassHasInstanceMethod("JNAssociationStateView", "state", {"int64", nullptr});
        m.validateClassHasInstanceMethod("JNHotspotCell", "associationStateView", {"object", nullptr});
        m.validateClassHasInstanceMethod("JNHotspotCell", "hotspotDetailsView", {"object", nullptr});
        m.validateClassHasInstanceMethod("JNHotspotCell", "nameLabel", {"object", nullptr});
        m.validateClassHasInstanceMethod("JNHotspotDetailsView", "batteryCharge", {"uint64", nullptr});
        m.validateClassHasInstanceMethod("JNHotspotDetailsView", "cellularProtocolString", {"object", nullptr});
        m.validateClassHasInstanceMethod("JNHotspotDetailsView", "signalBars", {"uint64", nullptr});
        m.validateClassHasInstanceMethod("JNHotspotDetailsView", "batteryView", {"object", nullptr});
      })
      .method("_axHideBatteryView", "void()", [](Call& c) -> Value {
        c.self().safeValueForKey("hotspotDetailsView").safeValueForKey("batteryView").send("setIsAccessibilityElement:", false);
        return {};
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_axHideBatteryView");
        return {};
      })
      .method("didMoveToWindow", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_axHideBatteryView");
        return {};
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value details = c.self().safeValueForKey("hotspotDetailsView");
        const Value signal = wlanpane::localizedFormat(
            "cellular.strength", {Value(AXFormatInteger(static_cast<int64_t>(details.safeUnsignedIntegerForKey("signalBars"))))});
        const float fraction = static_cast<float>(static_cast<double>(details.safeUnsignedIntegerForKey("batteryCharge")) / 100.0);
        const Value battery = wlanpane::localizedFormat("battery.level", {Value(AXFormatFloatWithPercentage(fraction, 0))});
        return __VLAXStringForVariables({c.self().safeValueForKey("nameLabel").send("accessibilityLabel"), signal,
                                         details.safeValueForKey("cellularProtocolString"), battery});
      });
}

}  // namespace
