// The add-all row: its accessory is no element of its own. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerAddAllCell) {
  SafeCategoryBuilder("MusicAddAllTableViewCellAccessibility", "MusicAddAllTableViewCell")
      .validations([](ValidationManager& m) { m.validateClassIsKindOfClass("MusicAddAllTableViewCell", "VLTableViewCell"); })
      .method("isAccessibilityElement", "bool()", [](Call& c) -> Value {
        c.self().safeValueForKey("accessoryView").send("setIsAccessibilityElement:", false);
        return c.super();
      });
}

}  // namespace
