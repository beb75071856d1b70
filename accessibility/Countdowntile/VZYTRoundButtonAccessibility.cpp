// The start and cancel buttons: buttons labelled by their title.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerRoundButton) {
  SafeCategoryBuilder("VZYTRoundButtonAccessibility", "VZYTRoundButton")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("VZYTRoundButton", "title", {"object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value { return c.self().safeStringForKey("title"); })
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitButton; });
}

}  // namespace
