// An app row: one element reading title, size and info. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerStorageAppCell) {
  SafeCategoryBuilder("JVStorageAppCellAccessibility", "JVStorageAppCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("JVStorageAppCell", "_titleLabel", "VLLabel");
        m.validateClassHasInstanceVariable("JVStorageAppCell", "_sizeLabel", "VLLabel");
        m.validateClassHasInstanceVariable("JVStorageAppCell", "_infoLabel", "VLLabel");
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return c.self().send("_accessibilityStringForLabelKeyValues:", "_titleLabel, _sizeLabel, _infoLabel");
      });
}

}  // namespace
