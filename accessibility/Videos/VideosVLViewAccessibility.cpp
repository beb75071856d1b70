// The detail page's header containment view sits in the collection view but
// scrolls with the view above it: scroll-parent lookups skip past it.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerVLView) {
  SafeCategoryBuilder("VideosVLViewAccessibility", "VLView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("VideosDetailViewController", "headerContainmentView", {"object", nullptr});
      })
      .method("_accessibilityParentForFindingScrollParent", "object()", [](Call& c) -> Value {
        if (c.self().send("accessibilityIdentifier").isEqual("AXContainedInCollectionView"))
          return c.self().safeValueForKey("superview");
        return c.super();
      });
}

}  // namespace
