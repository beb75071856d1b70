// The pseudo-modal bubble-flow screen: its view is modal while it is shown.
// Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

Value settingModal(Call& c, bool modal) {
  const Value result = c.super();
  c.self().safeValueForKey("view").send("setAccessibilityViewIsModal:", modal);
  return result;
}

AX_PLUGIN_CLASSES(registerPseudoModal) {
  SafeCategoryBuilder("_XRBubbleFlowPseudoModalViewControllerAccessibility", "_XRBubbleFlowPseudoModalViewController")
      .method("viewWillAppear:", "void(bool)", [](Call& c) -> Value { return settingModal(c, true); })
      .method("viewWillDisappear:", "void(bool)", [](Call& c) -> Value { return settingModal(c, false); });
}

}  // namespace
