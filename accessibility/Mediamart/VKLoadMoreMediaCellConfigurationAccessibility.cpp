// A load-more media row: its second line, then its first.
#include "accessibility/Mediamart/ConfigurationLabel.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;
using axstore::entry;

AX_PLUGIN_CLASSES(registerVKLoadMoreMediaCellConfiguration) {
  mediamart::configurationLabelCategory("VKLoadMoreMediaCellConfigurationAccessibility",
                                        "VKLoadMoreMediaCellConfiguration",
                                        [](const Value& config, const std::vector<Value>& s) -> std::vector<Value> {
                                          static_cast<void>(config);
                                          // Entries count from zero, so 1 is the second line and 0
                                          // the first. The order of this list is the reading
                                          // order, and nothing in it depends on the configuration
                                          // itself.
                                          return {entry(s, 1), entry(s, 0)};
                                        });
}

}  // namespace
