// A music table cell reads as its content view. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

// Forwards the cell's label and traits to its content view, so whatever the content view's own
// category answers is what the cell reports. Neither method calls super, so the host cell's own
// answers are not used.
AX_PLUGIN_CLASSES(registerTableCell) {
  SafeCategoryBuilder("MusicTableViewCellAccessibility", "MusicTableViewCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("MusicTableViewCell", "cellContentView", {"object", nullptr});
        m.validateClassIsKindOfClass("MusicTableViewCell", "VLTableViewCell");
      })
      .method("accessibilityLabel", "object()",
              [](Call& c) -> Value { return c.self().safeValueForKey("cellContentView").send("accessibilityLabel"); })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        // The whole bit mask is carried over, including a disabled bit added by the content view.
        return c.self().safeValueForKey("cellContentView").send("accessibilityTraits").unsignedValue();
      });
}

}  // namespace
