// A number-pad key: a keyboard key that plays a sound and allows touch
// typing; the decimal and delete keys read their own words. Main thread.
#include "accessibility/Paychat/Paychat.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr const char* kButton = "JXPeerPaymentNumberPadActionButton";
// The host's action codes of the two keys that have no digit.
constexpr int64_t kActionDecimal = 10;
constexpr int64_t kActionDelete = 12;

AX_PLUGIN_CLASSES(registerNumberPadActionButton) {
  SafeCategoryBuilder("JXPeerPaymentNumberPadActionButtonAccessibility", kButton)
      .validations(
          [](ValidationManager& m) { m.validateClassHasInstanceMethod(kButton, "action", {"uint64", nullptr}); })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        return c.super().unsignedValue() | vl::VLAccessibilityTraitButton | vl::VLAccessibilityTraitKeyboardKey |
               vl::VLAccessibilityTraitPlaysSound;
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        switch (c.self().safeIntegerForKey("action")) {
          case kActionDecimal: return paychat::localized("decimal.button");
          case kActionDelete: return paychat::localized("delete.button");
          default: return c.super();
        }
      })
      .method("_accessibilityKeyboardKeyAllowsTouchTyping", "bool()", [](Call&) -> Value { return true; });
}

}  // namespace
