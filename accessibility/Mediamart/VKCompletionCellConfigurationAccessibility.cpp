// A search-completion row reads its one line.
#include "accessibility/Mediamart/ConfigurationLabel.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;
using axstore::entry;

AX_PLUGIN_CLASSES(registerVKCompletionCellConfiguration) {
  mediamart::configurationLabelCategory("VKCompletionCellConfigurationAccessibility", "VKCompletionCellConfiguration",
                                        [](const Value& config, const std::vector<Value>& s) -> std::vector<Value> {
                                          // The helper's callback signature includes the
                                          // configuration, which this label does not need; the
                                          // cast marks it as deliberately unused.
                                          static_cast<void>(config);
                                          // With no lines, entry gives nil instead of reading past
                                          // the end.
                                          return {entry(s, 0)};
                                        });
}

}  // namespace
