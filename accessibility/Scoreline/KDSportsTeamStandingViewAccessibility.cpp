// A team's standings row: one element. Main thread.
#include "accessibility/Scoreline/StandingRow.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerTeamStandingView) {
  SafeCategoryBuilder("KDSportsTeamStandingViewAccessibility", "KDSportsTeamStandingView")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("KDSportsTeamStandingView", "KDSportsEntityView");
        m.validateClassHasInstanceMethod("KDSportsEntityView", "entity", {"object", nullptr});
        m.validateClassHasInstanceMethod("FJSportsEntity", "name", {"object", nullptr});
        m.validateClassHasInstanceVariable("KDSportsStandingColumnView", "_snippetColumnHeaders", "QNArray");
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()",
              [](Call& c) -> Value { return scoreline::standingRowLabel(c.self(), scoreline::RowKind::Team); });
}

}  // namespace
