// The container view: transparent to hit testing (a hit on the container
// itself finds nothing) and its children may reach beyond it. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerContainerView) {
  SafeCategoryBuilder("YNContainerViewAccessibility", "YNContainerView")
      .method("_accessibilityHitTest:withEvent:", "object(struct ZRPoint, object)", [](Call& c) -> Value {
        const Value hit = c.super();
        return hit.isEqual(c.self()) ? Value() : hit;
      })
      .method("_accessibilityAllowsSiblingsWhenOvergrown", "bool()", [](Call&) -> Value { return true; });
}

}  // namespace
