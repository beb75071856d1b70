// The palette row: one group navigated as a whole; while dimmed its circles
// are hidden from the screen reader, the selected one included. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

// Answered as an int64 to match the method signature declared below.
constexpr int64_t kNavigationStyleCombined = 2;

// The category leans on two host members by name, the paletteCircles property and the
// three-argument dimming method, and both are validated.
AX_PLUGIN_CLASSES(registerHorizontalColorPicker) {
  SafeCategoryBuilder("HVHorizontalColorPickerAccessibility", "HVHorizontalColorPicker")
      .validations([](ValidationManager& m) {
        m.validateClassHasProperty("HVHorizontalColorPicker", "paletteCircles", "object");
        m.validateClassHasInstanceMethod("HVHorizontalColorPicker", "setDimmed: excludeSelectedColor: animated:",
                                         {"void", "bool", "bool", "bool", nullptr});
      })
      .method("shouldGroupAccessibilityChildren", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityNavigationStyle", "int64()", [](Call&) -> Value { return kNavigationStyleCombined; })
      .method("setDimmed:excludeSelectedColor:animated:", "void(bool, bool, bool)", [](Call& c) -> Value {
        // The host dims first, so the element flags written below are the last word on the
        // circles.
        c.super();
        const bool dimmed = c.arg(0).boolValue();
        // The property is declared only as an object, so it is cast to QNArray before its items
        // are walked.
        const Value circles = __VLAccessibilityCastAsClass("QNArray", c.self().safeValueForKey("paletteCircles"));
        // The flag is the inverse of the first argument, so undimming makes the circles reachable
        // again. The second argument, excludeSelectedColor, is not consulted here.
        for (const Value& circle : arrayItems(circles)) circle.send("setIsAccessibilityElement:", !dimmed);
        return {};
      });
}

}  // namespace
