// One gesture instruction as one element: its title and description. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

// The two labels are reached by instance variable name, so the validations list the same names and
// types that the label method reads.
AX_PLUGIN_CLASSES(registerGestureInstructionItem) {
  SafeCategoryBuilder("GestureInstructionItemViewAccessibility", "GestureInstructionItemView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("GestureInstructionItemView", "_titleLabel", "VLLabel");
        m.validateClassHasInstanceVariable("GestureInstructionItemView", "_descriptionLabel", "VLLabel");
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        // Each label's accessibilityLabel is taken, not its text, so a label that overrides what
        // is spoken is respected. The parts are joined in reading order: "Tap" and "Send a tap"
        // give "Tap, Send a tap".
        return __VLAXStringForVariables({c.self().safeValueForKey("_titleLabel").send("accessibilityLabel"),
                                         c.self().safeValueForKey("_descriptionLabel").send("accessibilityLabel")});
      });
}

}  // namespace
