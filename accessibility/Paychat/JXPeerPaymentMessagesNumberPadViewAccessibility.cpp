// The number pad: each key that the pad handles is echoed at once, in a
// higher pitch, as typed text. Main thread.
#include "accessibility/Paychat/Paychat.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Apps.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr const char* kPad = "JXPeerPaymentMessagesNumberPadView";

AX_PLUGIN_CLASSES(registerNumberPadView) {
  SafeCategoryBuilder("JXPeerPaymentMessagesNumberPadViewAccessibility", kPad)
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod(kPad, "actionHandler", {"object", nullptr});
        m.validateClassHasInstanceMethod(kPad, "enabled", {"bool", nullptr});
        m.validateClassHasInstanceMethod(kPad, "_handleActionButton:", {"void", "object", nullptr});
      })
      .method("_handleActionButton:", "void(object)", [](Call& c) -> Value {
        c.super();
        const Value& button = c.arg(0);
        if (c.self().safeValueForKey("actionHandler").isNil() || !c.self().safeBoolForKey("enabled") ||
            button.isNil())
          return {};
        // A key without a label has nothing to echo.
        const std::string label = plainText(button.send("accessibilityLabel"));
        if (label.empty()) return {};
        auto echo = AXAttributedString::make(label);
        echo->setAttribute(vl::VLAccessibilityTokenHighPitch, true);
        echo->setAttribute(vl::VLAccessibilityTokenTextInsertion, true);
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityAnnouncementNotification, Value(echo));
        return {};
      });
}

}  // namespace
