// The answer engine's attribution as one element that presses its button.
// Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

extern "C" ax::Value accessibilityLocalizedString(const ax::Value& key);

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerAttribution) {
  SafeCategoryBuilder("WAAttributionViewAccessibility", "WAAttributionView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("WAAttributionView", "_attributionButton", "VLButton");
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()",
              [](Call&) -> Value { return accessibilityLocalizedString(Value("attribution.label")); })
      .method("accessibilityHint", "object()", [](Call&) -> Value { return accessibilityLocalizedString(Value("wolfram.hint")); })
      .method("accessibilityActivationPoint", "struct ZRPoint()", [](Call& c) -> Value {
        const Value button = c.self().safeValueForKey("_attributionButton");
        return button.isNil() ? ZRPoint{} : button.send("accessibilityActivationPoint").pointValue();
      });
}

}  // namespace
