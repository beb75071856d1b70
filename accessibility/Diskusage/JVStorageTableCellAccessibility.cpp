// A disk-use list row: title and size, and the info text too when the host
// marks the info hidden. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerStorageTableCell) {
  SafeCategoryBuilder("JVStorageTableCellAccessibility", "JVStorageTableCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("JVStorageTableCell", "_titleLabel", "VLLabel");
        m.validateClassHasInstanceVariable("JVStorageTableCell", "_infoLabel", "VLLabel");
        m.validateClassHasInstanceVariable("JVStorageTableCell", "_sizeLabel", "VLLabel");
        m.validateClassHasInstanceMethod("JVStorageTableCell", "infoHidden", {"bool", nullptr});
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value text = c.self().send("_accessibilityStringForLabelKeyValues:", "_titleLabel, _sizeLabel");
        if (!c.self().safeBoolForKey("infoHidden")) return text;
        return __VLAXStringForVariables({text, c.self().safeVLViewForKey("_infoLabel").send("accessibilityLabel")});
      });
}

}  // namespace
