// A short link row: lines 2, 3 and 1.
#include "accessibility/Mediamart/ConfigurationLabel.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;
using axstore::entry;

AX_PLUGIN_CLASSES(registerVKShortLinkCellConfiguration) {
  mediamart::configurationLabelCategory("VKShortLinkCellConfigurationAccessibility", "VKShortLinkCellConfiguration",
                                        [](const Value& config, const std::vector<Value>& s) -> std::vector<Value> {
                                          // The shared helper hands over the configuration as
                                          // well; this row reads only its text entries.
                                          static_cast<void>(config);
                                          // Indices count from zero, and entry 0 is left out of
                                          // the label on purpose of this list.
                                          return {entry(s, 2), entry(s, 3), entry(s, 1)};
                                        });
}

}  // namespace
