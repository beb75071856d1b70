// A list of teams reads the labels of its team views. Main thread.
#include "accessibility/Scoreline/Scoreline.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerTeamsListView) {
  SafeCategoryBuilder("KDSportsTeamsListViewAccessibility", "KDSportsTeamsListView")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return false; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value views = c.self().safeValueForKey("domainObjectViews");
        const Value joined = views.isKindOfClass("QNArray") ? scoreline::joinedLabelsOf(views) : Value();
        return joined.isNil() ? Value("") : joined;
      });
}

}  // namespace
