// A two-line track row: lines 2 and 1, the explicit word when line 0 is set, the media word.
#include "accessibility/Mediamart/ConfigurationLabel.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;
using axstore::entry;

AX_PLUGIN_CLASSES(registerVKTwoLineTrackCellConfiguration) {
  mediamart::configurationLabelCategory(
      "VKTwoLineTrackCellConfigurationAccessibility", "VKTwoLineTrackCellConfiguration",
      [](const Value& config, const std::vector<Value>& s) -> std::vector<Value> {
        return {entry(s, 2), entry(s, 1),
                mediamart::isEmptyText(entry(s, 0)) ? Value() : mediamart::localized("explicit.content"),
                mediamart::mediaWord(config)};
      });
}

}  // namespace
