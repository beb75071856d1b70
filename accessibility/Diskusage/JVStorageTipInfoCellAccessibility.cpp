// A recommendation's info row: one element reading its info text, without
// traits. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerStorageTipInfoCell) {
  SafeCategoryBuilder("JVStorageTipInfoCellAccessibility", "JVStorageTipInfoCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("JVStorageTipInfoCell", "_infoLabel", "VLLabel");
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()",
              [](Call& c) -> Value { return c.self().safeValueForKey("_infoLabel").send("accessibilityLabel"); })
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitNone; });
}

}  // namespace
