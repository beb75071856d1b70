// Text label nodes: elements while their text shows, labelled by the node's
// label (the app's, else its name), else by the text. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerLabelNode) {
  SafeCategoryBuilder("GWLabelNodeAccessibility", "GWLabelNode")
      .validations([](ValidationManager& m) { m.validateClassHasInstanceMethod("GWLabelNode", "text", {"object", nullptr}); })
      .method("isAccessibilityElement", "bool()", [](Call& c) -> Value {
        const Value self = c.self();
        return !self.safeStringForKey("text").isEmptyString() && self.safeDoubleForKey("alpha") > 0.0 &&
               !self.safeBoolForKey("isHidden");
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        // The node category answers above the host, so super is its label.
        const Value inherited = c.super();
        if (!inherited.isNil()) return inherited;
        return c.self().safeValueForKey("text");
      });
}

}  // namespace
