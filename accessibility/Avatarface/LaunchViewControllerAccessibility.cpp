// The splash screen: both videos labelled elements, the screen modal.
// Main thread.
#include "accessibility/Avatarface/Avatarface.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

// The cast gives nil for an object that is no view controller, and the two sends below then have
// no effect.
void labelVideo(const Value& videoController, const char* key) {
  const Value view = __VLAccessibilityCastAsClass("VLViewController", videoController).safeValueForKey("view");
  view.send("setIsAccessibilityElement:", true);
  view.send("setAccessibilityLabel:", avatarface::localized(key));
}

AX_PLUGIN_CLASSES(registerLaunchViewController) {
  SafeCategoryBuilder("LaunchViewControllerAccessibility", "LaunchViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("LaunchViewController", "videoController", {"object", nullptr});
        m.validateClassHasInstanceMethod("LaunchViewController", "bottomVideoController", {"object", nullptr});
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()",
              [](Call& c) -> Value {
                c.super();
                // The controllers are read at this moment. One that is set later stays unlabelled
                // until this method runs again.
                labelVideo(c.self().safeValueForKey("videoController"), "splash.video");
                labelVideo(c.self().safeValueForKey("bottomVideoController"), "splash.bottom.video");
                // Keeps assistive navigation inside the splash screen instead of the views beside
                // it.
                c.self().safeVLViewForKey("view").send("setAccessibilityViewIsModal:", true);
                return {};
              })
      .method("viewDidLoad", "void()", [](Call& c) -> Value {
        // The host's own setup goes first, so the information is applied to the view as the host
        // leaves it.
        c.super();
        // Sent as a message, so the same step can be run again later without loading the view.
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      });
}

}  // namespace
