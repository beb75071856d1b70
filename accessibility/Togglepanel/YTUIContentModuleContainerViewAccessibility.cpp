// A module container view groups its children.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

AX_PLUGIN_CLASSES(registerContentModuleContainerView) {
  ax::SafeCategoryBuilder("YTUIContentModuleContainerViewAccessibility", "YTUIContentModuleContainerView")
      .method("shouldGroupAccessibilityChildren", "bool()", [](ax::Call&) -> ax::Value { return true; });
}

}  // namespace
