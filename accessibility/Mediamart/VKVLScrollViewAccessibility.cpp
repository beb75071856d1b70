// The store's top extension view of a scroll view is not modal.
#include <functional>

#include "accessibility/common/Registration.h"
#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

// The tag the store gives its top extension view.
constexpr int64_t kTopExtensionViewTag = 800;

// The first descendant with the tag, depth first in subview order.
Value subviewWithTag(const Value& view, int64_t tag) {
  for (const Value& sub : arrayItems(view.safeValueForKey("subviews"))) {
    if (sub.safeIntegerForKey("tag") == tag) return sub;
    if (Value found = subviewWithTag(sub, tag); !found.isNil()) return found;
  }
  return {};
}

AX_PLUGIN_CLASSES(registerScrollView) {
  SafeCategoryBuilder("VKVLScrollViewAccessibility", "VLScrollView")
      .method("setTopExtensionViewColor:", "void(object)", [](Call& c) -> Value {
        Value result = c.super();
        subviewWithTag(c.self(), kTopExtensionViewTag).send("setAccessibilityViewIsModal:", false);
        return result;
      });
}

}  // namespace
