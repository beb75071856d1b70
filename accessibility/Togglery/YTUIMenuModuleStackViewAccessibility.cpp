// The stack of menu rows groups its children.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

AX_PLUGIN_CLASSES(registerMenuModuleStackView) {
  ax::SafeCategoryBuilder("YTUIMenuModuleStackViewAccessibility", "YTUIMenuModuleStackView")
      .method("shouldGroupAccessibilityChildren", "bool()", [](ax::Call&) -> ax::Value { return true; });
}

}  // namespace
