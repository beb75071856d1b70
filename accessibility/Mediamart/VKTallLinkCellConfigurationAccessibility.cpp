// A tall link row: lines 4 and 1, the stars of a rated item, lines 3 and 2.
#include "accessibility/Mediamart/ConfigurationLabel.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;
using axstore::entry;

AX_PLUGIN_CLASSES(registerVKTallLinkCellConfiguration) {
  mediamart::configurationLabelCategory(
      "VKTallLinkCellConfigurationAccessibility", "VKTallLinkCellConfiguration",
      [](const Value& config, const std::vector<Value>& s) -> std::vector<Value> {
        return {entry(s, 4), entry(s, 1), mediamart::ratingStars(config, true), entry(s, 3), entry(s, 2)};
      });
}

}  // namespace
