// A generic snippet list reads the labels of its views. Main thread.
#include "accessibility/Scoreline/Scoreline.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerListView) {
  SafeCategoryBuilder("KDSportsListViewAccessibility", "KDSportsListView")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return false; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value joined = scoreline::joinedLabelsOf(c.self().safeValueForKey("domainObjectViews"));
        return joined.isNil() ? Value("") : joined;
      });
}

}  // namespace
