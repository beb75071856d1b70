// A device row reads "connecting" while its spinner turns. Main thread.
#include "accessibility/Pairingsetup/Pairingsetup.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

// Takes over the accessibility value of BTTableCell, while the validations name the class, spinner
// field and superclass that the override relies on. The spinner is looked up at each query and no
// state is kept here, so the answer follows the animation without any notification.
AX_PLUGIN_CLASSES(registerTableCell) {
  SafeCategoryBuilder("BTTableCellAccessibility", "BTTableCell")
      .validations([](ValidationManager& m) {
        m.validateClass("BTTableCell");
        m.validateClassHasInstanceVariable("BTTableCell", "_spinner", "VLActivityIndicatorView");
        m.validateClassIsKindOfClass("BTTableCell", "VLTableViewCell");
      })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        const Value spinner =
            __VLAccessibilityCastAsClass("VLActivityIndicatorView", c.self().safeValueForKey("_spinner"));
        // Once the spinner is not animating, the host's own value comes through unchanged.
        if (spinner.safeBoolForKey("isAnimating")) return pairingsetup::localized("connecting");
        return c.super();
      });
}

}  // namespace
