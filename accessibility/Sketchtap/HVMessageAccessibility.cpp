// The fallback label of every sketch message and the spoken colour of a
// message (through the colour category). Main thread.
#include "accessibility/Sketchtap/Sketchtap.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerMessage) {
  SafeCategoryBuilder("HVMessageAccessibility", "HVMessage")
      .validations([](ValidationManager& m) {
        m.validateClass("HVMessage");
        m.validateClassHasInstanceMethod("HVMessage", "color", {"object", nullptr});
      })
      .method("accessibilityLabel", "object()", [](Call&) -> Value { return sketchtap::localized("unknown.message.label"); })
      .method("_accessibilityColorString", "object()", [](Call& c) -> Value {
        return c.self().safeValueForKey("color").send("axColorStringForSpeaking");
      });
}

}  // namespace
