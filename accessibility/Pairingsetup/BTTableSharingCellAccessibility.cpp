// The sharing row is a button, never dimmed, with a hint. Main thread.
#include "accessibility/Pairingsetup/Pairingsetup.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerSharingCell) {
  SafeCategoryBuilder("BTTableSharingCellAccessibility", "BTTableSharingCell")
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        return (c.super().unsignedValue() | vl::VLAccessibilityTraitButton) & ~vl::VLAccessibilityTraitNotEnabled;
      })
      .method("accessibilityHint", "object()",
              [](Call&) -> Value { return pairingsetup::localized("bluetooth.sharing.item.hint"); });
}

}  // namespace
