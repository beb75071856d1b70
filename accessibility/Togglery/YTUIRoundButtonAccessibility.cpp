// The round button: a circle, an element while it is not nearly
// transparent, button traits of its own and its module's open and close
// actions.
#include "accessibility/Togglery/Hooks.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerRoundButton) {
  SafeCategoryBuilder("YTUIRoundButtonAccessibility", "YTUIRoundButton")
      .validations([](ValidationManager& m) { m.validateClassIsKindOfClass("YTUIRoundButton", "VLControl"); })
      .method("accessibilityPath", "object()",
              [](Call& c) -> Value { return c.self().send("_accessibilityCirclePathBasedOnBoundsWidth"); })
      .method("isAccessibilityElement", "bool()",
              [](Call& c) -> Value { return c.self().safeDoubleForKey("alpha") > 0.1; })
      .method("_accesibilityRawTraits", "uint64()", [](Call& c) -> Value { return togglery::rawButtonTraits(c.self()); })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value { return togglery::buttonViewTraits(c.self()); })
      .method("accessibilityCustomActions", "object()",
              [](Call& c) -> Value { return togglery::customActionsWithOpenClose(c.self(), c.super()); })
      .method("_accessibilityServesAsFirstElement", "bool()", [](Call&) -> Value { return true; });
}

}  // namespace
