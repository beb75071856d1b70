// The mini player's action sheet: escape dismisses it through its delegate
// as if no action was chosen. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

// Turns the screen reader's escape gesture into the delegate callback for a selected action,
// passing nil as the action. Closing the sheet is left to the delegate; nothing here dismisses it
// directly.
AX_PLUGIN_CLASSES(registerMiniPlayerActions) {
  SafeCategoryBuilder("MusicMiniPlayerActionsViewControllerAccessibility", "MusicMiniPlayerActionsViewController")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("MusicMiniPlayerActionsViewController", "VYUMiniPlayerActionsViewController");
        m.validateClassHasInstanceMethod("VYUMiniPlayerActionsViewController", "delegate", {"object", nullptr});
        // The callback is optional in the protocol, so a delegate need not implement it.
        m.validateProtocolHasOptionalInstanceMethod("VYUMiniPlayerActionsViewControllerDelegate",
                                                    "miniPlayerActionsViewController:didSelectAction:");
      })
      .method("accessibilityPerformEscape", "bool()", [](Call& c) -> Value {
        const Value self = c.self();
        AXPerformSafeBlock([&] {
          self.safeValueForKey("delegate").send("miniPlayerActionsViewController:didSelectAction:", self, Value());
        });
        // Returning true reports the gesture as handled, whatever the delegate did with the
        // callback.
        return true;
      });
}

}  // namespace
