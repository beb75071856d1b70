// Divider rows of the tone picker are spacers.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerPickerDividerCell) {
  SafeCategoryBuilder("ZGPickerDividerTableViewCellAccessibility", "ZGPickerDividerTableViewCell")
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitSpacer; });
}

}  // namespace
