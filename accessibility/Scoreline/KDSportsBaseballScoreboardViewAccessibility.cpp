// A baseball scoreboard: the periodic list, then the hits and errors
// columns; every element knows the matchup. Not cached. Main thread.
#include "accessibility/Scoreline/Scoreline.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerBaseballScoreboardView) {
  SafeCategoryBuilder("KDSportsBaseballScoreboardViewAccessibility", "KDSportsBaseballScoreboardView")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("KDSportsBaseballScoreboardView", "KDSportsPeriodicScoreboardView");
        m.validateClassHasInstanceVariable("KDSportsBaseballScoreboardView", "_hitsLineScoreView",
                                           "KDSportsMatchupLineScoreView");
        m.validateClassHasInstanceVariable("KDSportsBaseballScoreboardView", "_errorsLineScoreView",
                                           "KDSportsMatchupLineScoreView");
        m.validateClassHasInstanceMethod("KDSportsBaseballScoreboardView", "matchup", {"object", nullptr});
      })
      .method("accessibilityElements", "object()", [](Call& c) -> Value {
        const Value& self = c.self();
        Value elements = AXGuaranteedMutableArray(c.super());
        const Value hits = self.safeValueForKey("_hitsLineScoreView");
        const Value errors = self.safeValueForKey("_errorsLineScoreView");
        _accessibilitySetRetainedValue(hits, Value("hits"), scoreline::kPeriodTypeKey);
        _accessibilitySetRetainedValue(errors, Value("errors"), scoreline::kPeriodTypeKey);
        if (!hits.isNil()) elements.send("addObject:", hits);
        if (!errors.isNil()) elements.send("addObject:", errors);
        const Value matchup = self.safeValueForKey("matchup");
        for (const Value& element : arrayItems(elements))
          _accessibilitySetRetainedValue(element, matchup, scoreline::kMatchupKey);
        return elements;
      });
}

}  // namespace
