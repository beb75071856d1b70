// The composer's two expand buttons: the colour button's value names the
// colour of its outline, and both have a circular outline; every other button
// answers as its host does. Main thread.
#include "accessibility/Sketchbubble/Sketchbubble.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

std::string identifierOf(const Value& button) { return button.send("accessibilityIdentifier").stringOr(); }

AX_PLUGIN_CLASSES(registerCompositionButton) {
  SafeCategoryBuilder("HVCompositionVLButtonAccessibility", "VLButton")
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        if (identifierOf(c.self()) != kHVCompositionExpandColorPickerButtonIdentifier) return c.super();
        // The layer's border colour, as the platform colour it was made from.
        return c.self().safeValueForKey("layer").safeValueForKey("borderColor").safeValueForKey(
            "_accessibilityColorDescription");
      })
      .method("accessibilityPath", "object()", [](Call& c) -> Value {
        const std::string id = identifierOf(c.self());
        if (id != kHVCompositionExpandColorPickerButtonIdentifier && id != kHVCompositionExpandToCameraButtonIdentifier)
          return c.super();
        return c.self().send("_accessibilityCirclePathBasedOnBoundsWidth");
      });
}

}  // namespace
