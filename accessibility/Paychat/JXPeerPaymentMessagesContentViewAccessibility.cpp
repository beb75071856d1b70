// The content view: the payment service's logo is read by its name and not
// announced as an image. Main thread.
#include "accessibility/Paychat/Paychat.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr const char* kContentView = "JXPeerPaymentMessagesContentView";

AX_PLUGIN_CLASSES(registerContentView) {
  SafeCategoryBuilder("JXPeerPaymentMessagesContentViewAccessibility", kContentView)
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable(kContentView, "_imageView", "VLImageView");
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        const Value logo = c.self().safeValueForKey("_imageView");
        logo.send("setIsAccessibilityElement:", true);
        logo.send("setAccessibilityTraits:", logo.send("accessibilityTraits").unsignedValue() &
                                                 ~vl::VLAccessibilityTraitImage);
        logo.send("setAccessibilityLabel:", paychat::localized("orvane.pay.logo"));
        return {};
      });
}

}  // namespace
