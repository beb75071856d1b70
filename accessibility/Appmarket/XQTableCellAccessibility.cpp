// The app's table cells start media sessions.
#include "accessibility/common/Registration.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

AX_PLUGIN_CLASSES(registerTableCell) {
  ax::SafeCategoryBuilder("XQTableCellAccessibility", "XQTableCell")
      .method("accessibilityTraits", "uint64()",
              [](ax::Call&) -> ax::Value { return vl::VLAccessibilityTraitStartsMediaSession; });
}

}  // namespace
