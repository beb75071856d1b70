// A stored item row: title, info and the item's size as a byte count. Main
// thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerStorageItemCell) {
  SafeCategoryBuilder("JVStorageItemCellAccessibility", "JVStorageItemCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("JVStorageItemCell", "_titleLabel", "VLLabel");
        m.validateClassHasInstanceVariable("JVStorageItemCell", "_infoLabel", "VLLabel");
        m.validateClassHasInstanceVariable("JVStorageItemCell", "_size", "int64");
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return __VLAXStringForVariables({c.self().safeValueForKey("_titleLabel"), c.self().safeValueForKey("_infoLabel"),
                                         AXFormatByteSize(c.self().safeIntegerForKey("_size"))});
      });
}

}  // namespace
