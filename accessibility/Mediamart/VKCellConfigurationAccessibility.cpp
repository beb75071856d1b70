// The base configuration class: declared, no overrides.
#include "accessibility/common/Registration.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

AX_PLUGIN_CLASSES(registerCellConfiguration) {
  ax::SafeCategoryBuilder("VKCellConfigurationAccessibility", "VKCellConfiguration");
}

}  // namespace
