// The compose header field: identifiers for its name and value labels.
// Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerComposeHeaderField) {
  SafeCategoryBuilder("XRComposeHeaderFieldAccessibility", "XRComposeHeaderField")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("XRComposeHeaderField", "nameLabel", {"object", nullptr});
        m.validateClassHasInstanceMethod("XRComposeHeaderField", "valueLabel", {"object", nullptr});
      })
      .method("initWithFrame:", "object(struct ZRRect)", [](Call& c) -> Value {
        const Value field = c.super();
        field.safeValueForKey("nameLabel").send("setAccessibilityIdentifier:", "ComposeHeaderFieldNameLabel");
        field.safeValueForKey("valueLabel").send("setAccessibilityIdentifier:", "ComposeHeaderFieldValueLabel");
        return field;
      });
}

}  // namespace
