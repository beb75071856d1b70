// A short-look button reads as a button named by its title label. Main
// thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerShortLookStyleButton) {
  SafeCategoryBuilder("JQShortLookStyleButtonAccessibility", "JQShortLookStyleButton")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("JQShortLookStyleButton", "_titleLabel", "VLLabel");
      })
      .method("accessibilityLabel", "object()",
              [](Call& c) -> Value { return c.self().safeValueForKey("_titleLabel").send("accessibilityLabel"); })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitButton; });
}

}  // namespace
