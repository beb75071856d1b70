// A link row of the track list reads its first line and plays media.
#include "accessibility/Mediamart/StoreStrings.h"
#include "accessibility/common/Registration.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerTrackListLinkCellConfiguration) {
  SafeCategoryBuilder("XQTrackListLinkCellConfigurationAccessibility", "XQTrackListLinkCellConfiguration")
      .method("accessibilityLabel", "object()",
              [](Call& c) -> Value { return axstore::entry(axstore::configurationStrings(c.self()), 0); })
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitStartsMediaSession; });
}

}  // namespace
