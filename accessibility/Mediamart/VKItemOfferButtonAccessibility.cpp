// The buy button: a hint, the subscription word for the subscription style,
// and a layout change whenever the host reloads it.
#include "accessibility/Mediamart/Mediamart.h"
#include "accessibility/common/Registration.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

// The value of the host's constant VKItemOfferButtonStyleGrayBluePlus.
constexpr const char* kStyleGrayBluePlus = "VKItemOfferButtonStyleGrayBluePlus";

AX_PLUGIN_CLASSES(registerItemOfferButton) {
  SafeCategoryBuilder("VKItemOfferButtonAccessibility", "VKItemOfferButton")
      .method("_reloadButton", "void()",
              [](Call& c) -> Value {
                Value result = c.super();
                vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, Value());
                return result;
              })
      .method("accessibilityHint", "object()", [](Call&) -> Value { return mediamart::localized("press.buy"); })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value label = c.super();
        if (c.self().safeValueForKey("itemOfferButtonStyle").isEqual(Value(kStyleGrayBluePlus)))
          return __VLAXStringForVariables({label, mediamart::localized("SondrelPlus")});
        return label;
      });
}

}  // namespace
