// The button that opens the colour palette, valued with the current colour.
// Main thread.
#include "accessibility/Inklayer/Inklayer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerColorPaletteButton) {
  SafeCategoryBuilder("RYColorPaletteButtonAccessibility", "RYColorPaletteButton")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("RYColorPaletteButton", "color", {"object", nullptr});
      })
      .method("accessibilityLabel", "object()", [](Call&) -> Value { return inklayer::localized("color.picker.label"); })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        return c.self().safeValueForKey("color").safeValueForKey("accessibilityLabel");
      });
}

}  // namespace
