// A matchup reads as its scoreboard. Main thread.
#include "accessibility/Scoreline/Scoreline.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerMatchupView) {
  SafeCategoryBuilder("KDSportsMatchupViewAccessibility", "KDSportsMatchupView")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return false; })
      .method("accessibilityLabel", "object()",
              [](Call& c) -> Value { return scoreline::labelOf(c.self().safeValueForKey("_scoreboardView")); });
}

}  // namespace
