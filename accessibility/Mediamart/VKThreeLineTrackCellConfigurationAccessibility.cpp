// A three-line track row: lines 3 to 0, then the media word.
#include "accessibility/Mediamart/ConfigurationLabel.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;
using axstore::entry;

AX_PLUGIN_CLASSES(registerVKThreeLineTrackCellConfiguration) {
  mediamart::configurationLabelCategory(
      "VKThreeLineTrackCellConfigurationAccessibility", "VKThreeLineTrackCellConfiguration",
      [](const Value& config, const std::vector<Value>& s) -> std::vector<Value> {
        // Entries count from zero, so the last line is read first and the first line last. The
        // media word comes from the configuration, not from the entries.
        return {entry(s, 3), entry(s, 2), entry(s, 1), entry(s, 0), mediamart::mediaWord(config)};
      });
}

}  // namespace
