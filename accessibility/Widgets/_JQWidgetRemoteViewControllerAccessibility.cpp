// A widget's remote view defers no events while full keyboard access runs,
// so keyboard focus can enter it. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerRemoteViewController) {
  SafeCategoryBuilder("_JQWidgetRemoteViewControllerAccessibility", "_JQWidgetRemoteViewController")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("_JQWidgetRemoteViewController", "_VLRemoteViewController");
        m.validateClassHasInstanceMethod("_VLRemoteViewController", "_wantsEventDeferringForFocusOnScreen:",
                                         {"bool", "object", nullptr});
      })
      .method("_wantsEventDeferringForFocusOnScreen:", "bool(object)", [](Call& c) -> Value {
        if (c.self().safeValueForKey("view").send("_accessibilityIsFKARunningForFocusItem").boolValue()) return false;
        return c.super();
      });
}

}  // namespace
