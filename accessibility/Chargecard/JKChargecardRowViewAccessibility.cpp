// A battery row: the device's name (and, for an earbud part, its glyph's
// label) with the charge percentage and charging state as value. Main
// thread.
#include "accessibility/Chargecard/Chargecard.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerRowView) {
  SafeCategoryBuilder("JKChargecardRowViewAccessibility", "JKChargecardRowView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("JKChargecardRowView", "name", {"object", nullptr});
        m.validateClassHasInstanceMethod("JKChargecardRowView", "glyphImage", {"object", nullptr});
        m.validateClassHasInstanceVariable("JKChargecardRowView", "_percentCharge", "uint64");
        m.validateClassHasInstanceVariable("JKChargecardRowView", "_charging", "bool");
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return __VLAXStringForVariables(
            {c.self().safeValueForKey("name"), c.self().safeValueForKey("glyphImage").send("accessibilityLabel")});
      })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        const float fraction = static_cast<float>(c.self().safeUnsignedIntegerForKey("_percentCharge")) / 100.0f;
        const Value format = accessibilityLocalizedString(
            Value(c.self().safeBoolForKey("_charging") ? "device.charge.value.charging" : "device.charge.value"));
        if (format.isNil()) return {};
        return localizedStringWithFormat(format.stringOr(), {Value(AXFormatFloatWithPercentage(fraction, 0))});
      });
}

}  // namespace
