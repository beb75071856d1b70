// The unit picker: each row's cell speaks the unit's name, set each time
// the host hands out the cell. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerUnitPreference) {
  SafeCategoryBuilder("ZJUnitPreferenceViewControllerAccessibility", "ZJUnitPreferenceViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("ZJUnitPreferenceViewController", "_rows", "QNArray");
        m.validateClassHasInstanceVariable("ZJUnitPreferenceViewController", "_unitController",
                                           "WJUnitPreferenceController");
        m.validateClassHasInstanceMethod("_ZJUnitPreferenceViewControllerRow", "unit", {"object", nullptr});
      })
      .method("tableView:cellForRowAtIndexPath:", "object(object, object)", [](Call& c) -> Value {
        const Value cell = c.super();
        const auto rows = arrayItems(__VLAccessibilityCastAsClass("QNArray", c.self().safeValueForKey("_rows")));
        const uint64_t index = static_cast<uint64_t>(c.arg(1).safeIntegerForKey("row"));
        if (index >= rows.size()) return cell;
        const Value row = __VLAccessibilityCastAsClass("_ZJUnitPreferenceViewControllerRow", rows[index]);
        const Value unit = __VLAccessibilityCastAsClass("WJUnit", row.safeValueForKey("unit"));
        if (unit.isNil()) return cell;
        const Value unitController = c.self().safeValueForKey("_unitController");
        Value name;
        AXPerformSafeBlock([&] { name = unitController.send("accessibilityNameForUnit:", unit); });
        if (name.isString()) cell.send("setAccessibilityLabel:", name);
        return cell;
      });
}

}  // namespace
