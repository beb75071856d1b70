// A music table cell reads as its content view. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerTableCell) {
  SafeCategoryBuilder("MusicTableViewCellAccessibility", "MusicTableViewCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("MusicTableViewCell", "cellContentView", {"@", nullptr});
        m.validateClassIsKindOfClass("MusicTableViewCell", "VLTableViewCell");
      })
      .method("accessibilityLabel", "@",
              [](Call& c) -> Value { return c.self().safeValueForKey("cellContentView").send("accessibilityLabel"); })
      .method("accessibilityTraits", "Q", [](Call& c) -> Value {
        return c.self().safeValueForKey("cellContentView").send("accessibilityTraits").unsignedValue();
      });
}

}  // namespace
