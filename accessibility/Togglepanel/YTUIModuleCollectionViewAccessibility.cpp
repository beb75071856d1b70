// The module collection view: a hit test between modules finds the nearest.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

AX_PLUGIN_CLASSES(registerModuleCollectionView) {
  ax::SafeCategoryBuilder("YTUIModuleCollectionViewAccessibility", "YTUIModuleCollectionView")
      .method("_accessibilityHitTestShouldFallbackToNearestChild", "bool()", [](ax::Call&) -> ax::Value { return true; });
}

}  // namespace
