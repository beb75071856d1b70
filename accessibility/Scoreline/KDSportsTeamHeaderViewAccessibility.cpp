// A team page's header: one element of title and subtitle. Main thread.
#include "accessibility/Scoreline/Scoreline.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerTeamHeaderView) {
  SafeCategoryBuilder("KDSportsTeamHeaderViewAccessibility", "KDSportsTeamHeaderView")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return __VLAXStringForVariables({scoreline::labelOf(c.self().safeValueForKey("_headerLabel")),
                                         scoreline::labelOf(c.self().safeValueForKey("_subtitleLabel"))});
      });
}

}  // namespace
