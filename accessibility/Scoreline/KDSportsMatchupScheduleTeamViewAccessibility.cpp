// A schedule's team: one element reading the team's name and record.
// Main thread.
#include "accessibility/Scoreline/Scoreline.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerScheduleTeamView) {
  SafeCategoryBuilder("KDSportsMatchupScheduleTeamViewAccessibility", "KDSportsMatchupScheduleTeamView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("KDSportsMatchupScheduleTeamView", "_nameLabel", "VLLabel");
        m.validateClassHasInstanceVariable("KDSportsMatchupScheduleTeamView", "_recordLabel", "VLLabel");
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return __VLAXStringForVariables(
            {scoreline::labelOf(c.self().safeValueForKey("_nameLabel")),
             scoreline::labelOf(c.self().safeValueForKey("_recordLabel"))});
      });
}

}  // namespace
