// A review row: its second line, the item's stars, its third and first
// lines; no traits.
#include "accessibility/Mediamart/ConfigurationLabel.h"
#include "accessibility/common/Registration.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;
using axstore::entry;

AX_PLUGIN_CLASSES(registerVKReviewCellConfiguration) {
  mediamart::configurationLabelCategory(
      "VKReviewCellConfigurationAccessibility", "VKReviewCellConfiguration",
      [](const Value& config, const std::vector<Value>& s) -> std::vector<Value> {
        return {entry(s, 1), mediamart::ratingStars(config, false), entry(s, 2), entry(s, 0)};
      })
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitNone; });
}

}  // namespace
