// The reviews header: its second line, the item's stars, its first line.
#include "accessibility/Mediamart/ConfigurationLabel.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;
using axstore::entry;

AX_PLUGIN_CLASSES(registerVKReviewsHeaderCellConfiguration) {
  mediamart::configurationLabelCategory("VKReviewsHeaderCellConfigurationAccessibility",
                                        "VKReviewsHeaderCellConfiguration",
                                        [](const Value& config, const std::vector<Value>& s) -> std::vector<Value> {
                                          // The text lines come from the entries, counted from
                                          // zero, but the stars are worked out from the
                                          // configuration, so both parameters are needed here. The
                                          // stars sit between the second line and the first.
                                          return {entry(s, 1), mediamart::ratingStars(config, false), entry(s, 0)};
                                        });
}

}  // namespace
