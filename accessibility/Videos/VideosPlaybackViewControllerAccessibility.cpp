// The player's overlay: while the screen reader runs the controls hide only
// after a single tap made while they showed; switch access keeps them while
// its focus is on them; every change of their visibility is announced.
#include "accessibility/Videos/Localized.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr const char* kConsumeSingleTap = "AXConsumeSingleTap";

// Runs the host's show or hide method and announces a change of visibility.
Value showOrHide(Call& c) {
  const bool before = c.self().send("_axOverlayViewVisible").boolValue();
  c.super();
  const bool after = c.self().send("_axOverlayViewVisible").boolValue();
  if (before != after) c.self().send("_axAnnounceControlsVisible:", after);
  return {};
}

AX_PLUGIN_CLASSES(registerPlaybackViewController) {
  SafeCategoryBuilder("VideosPlaybackViewControllerAccessibility", "VideosPlaybackViewController")
      .validations([](ValidationManager& m) {
        const char* cls = "VideosPlaybackViewController";
        m.validateClassHasInstanceVariable(cls, "_overlayView", "VideosPlaybackOverlayView");
        m.validateClassHasInstanceVariable(cls, "_overlayViewVisible", types::kBool);
        m.validateClassHasInstanceMethod(cls, "_canHideOverlayView", {"bool", nullptr});
        m.validateClassHasInstanceMethod(cls, "_hideOverlayViewWithCompletionBlock:", {"void", "block", nullptr});
        m.validateClassHasInstanceMethod(cls, "_showOverlayViewQuickHide:", {"void", "bool", nullptr});
        m.validateClassHasInstanceMethod(cls, "_handleSingleTap:", {"void", "object", nullptr});
        m.validateClassHasInstanceMethod(cls, "_overlayIdleTimerFired:", {"void", "object", nullptr});
        m.validateClassHasInstanceMethod(cls, "_cancelOverlayIdleTimer:", {"void", "selector", nullptr});
      })
      .method("_axOverlayViewVisible", "bool()",
              [](Call& c) -> Value { return c.self().safeBoolForKey("_overlayViewVisible"); })
      .method("_handleSingleTap:", "void(object)", [](Call& c) -> Value {
        if (c.self().send("_axOverlayViewVisible").boolValue())
          _accessibilitySetBoolValue(c.self(), true, kConsumeSingleTap);
        c.super();
        return {};
      })
      .method("_canHideOverlayView", "bool()", [](Call& c) -> Value {
        if (!vl::VLAccessibilityIsReadwellRunning()) return c.super().boolValue();
        if (!_accessibilityBoolValueForKey(c.self(), kConsumeSingleTap)) return false;
        _accessibilitySetBoolValue(c.self(), false, kConsumeSingleTap);
        return true;
      })
      .method("_overlayIdleTimerFired:", "void(object)", [](Call& c) -> Value {
        if (vl::VLAccessibilityIsSwitchControlRunning()) {
          const Value focused = vl::VLAccessibilityFocusedElement(vl::VLAccessibilityNotificationSwitchControlIdentifier);
          const Value overlay = __VLAccessibilityCastAsClass("VLView", c.self().safeValueForKey("_overlayView"));
          if (!focused.isNil() && !overlay.isNil() &&
              focused.send("_accessibilityIsDescendantOfElement:", overlay).boolValue()) {
            const Value self = c.self();
            AXPerformSafeBlock(
                [&] { self.send("_cancelOverlayIdleTimer:", Value::selector("_accessibilitySnarfed")); });
            return {};
          }
        }
        c.super();
        return {};
      })
      .method("_showOverlayViewQuickHide:", "void(bool)", showOrHide)
      .method("_hideOverlayViewWithCompletionBlock:", "void(block)", showOrHide)
      .method("_axAnnounceControlsVisible:", "void(bool)", [](Call& c) -> Value {
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification,
                                            vl::kAXAnnouncementTypeStopSpeech);
        vl::VLAccessibilityPostNotification(
            vl::VLAccessibilityAnnouncementNotification,
            videos::localized(c.arg(0).boolValue() ? "controls.shown" : "controls.hidden"));
        return {};
      })
      .method("_accessibilitySnarfed", "void()", [](Call&) -> Value { return {}; });
}

}  // namespace
