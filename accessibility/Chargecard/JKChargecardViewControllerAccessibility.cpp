// After each row update, an earbud row's glyph says which part it shows
// (left, right or case). Main thread.
#include "accessibility/Chargecard/Chargecard.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

// Bits of a battery device's parts.
constexpr uint64_t kPartLeft = 1;
constexpr uint64_t kPartRight = 2;
constexpr uint64_t kPartCase = 4;

// The label of the earbud part the device stands for; nil for none.
Value earbudPartLabel(const Value& device) {
  const uint64_t parts = __VLAccessibilityCastAsClass("JKBatteryDevice", device).send("parts").unsignedValue();
  const uint64_t buds = parts & (kPartLeft | kPartRight);
  if (buds == kPartLeft) return accessibilityLocalizedString(Value("battery.center.left.earpetal"));
  if (buds == kPartRight) return accessibilityLocalizedString(Value("battery.center.right.earpetal"));
  if (parts & kPartCase) return accessibilityLocalizedString(Value("battery.center.case.earpetal"));
  return {};
}

AX_PLUGIN_CLASSES(registerViewController) {
  SafeCategoryBuilder("JKChargecardViewControllerAccessibility", "JKChargecardViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("JKChargecardViewController", "_updateRowView: withDevice: animated:",
                                         {"void", "object", "object", "bool", nullptr});
        m.validateClassHasInstanceMethod("JKChargecardRowView", "glyphImage", {"object", nullptr});
      })
      .method("_updateRowView:withDevice:animated:", "void(object, object, bool)", [](Call& c) -> Value {
        c.super();
        c.arg(0).safeValueForKey("glyphImage").send("setAccessibilityLabel:", earbudPartLabel(c.arg(1)));
        return {};
      });
}

}  // namespace
