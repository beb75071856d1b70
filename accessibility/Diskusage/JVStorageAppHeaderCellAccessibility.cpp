// The per-app header: one element reading title, info and vendor, without
// traits. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerStorageAppHeaderCell) {
  SafeCategoryBuilder("JVStorageAppHeaderCellAccessibility", "JVStorageAppHeaderCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("JVStorageAppHeaderCell", "_titleLabel", "VLLabel");
        m.validateClassHasInstanceVariable("JVStorageAppHeaderCell", "_vendorLabel", "VLLabel");
        m.validateClassHasInstanceVariable("JVStorageAppHeaderCell", "_infoLabel", "VLLabel");
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return c.self().send("_accessibilityStringForLabelKeyValues:", "_titleLabel, _infoLabel, _vendorLabel");
      })
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitNone; });
}

}  // namespace
