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
        m.validateClassHasInstanceMethod("KDSportsEntityView", "entity", {"@", nullptr});
        m.validateClassHasInstanceMethod("FJSportsEntity", "name", {"@", nullptr});
        m.validateClassHasInstanceVariable("KDSportsStandingColumnView", "_snippetColumnHeaders", "QNArray");
      })
      .method("isAccessibilityElement", "B", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "@",
              [](Call& c) -> Value { return scoreline::standingRowLabel(c.self(), scoreline::RowKind::Team); });
}

}  // namespace
