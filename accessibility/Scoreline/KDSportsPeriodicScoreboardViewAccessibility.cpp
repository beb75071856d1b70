// A scoreboard with periods: a cached list of the header (teams and
// scores), the line-score columns, the total column and the venue label,
// rebuilt after the host reports a new matchup. Main thread.
#include "accessibility/Scoreline/Scoreline.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

void addIfPresent(const Value& list, const Value& object) {
  if (!object.isNil()) list.send("addObject:", object);
}

AX_PLUGIN_CLASSES(registerPeriodicScoreboardView) {
  SafeCategoryBuilder("KDSportsPeriodicScoreboardViewAccessibility", "KDSportsPeriodicScoreboardView")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("KDSportsPeriodicScoreboardView", "KDSportsScoreboardView");
        m.validateClassHasInstanceVariable("KDSportsScoreboardView", "_headerLabel", "OvessaUIContentLabel");
        m.validateClassHasInstanceVariable("KDSportsScoreboardView", "_subtitleLabel", "OvessaUIContentLabel");
        m.validateClassHasInstanceVariable("KDSportsScoreboardView", "_venueNameLabel", "VLLabel");
        m.validateClassHasInstanceVariable("KDSportsPeriodicScoreboardView", "_lineScoreViews", "QNMutableArray");
        m.validateClassHasInstanceVariable("KDSportsPeriodicScoreboardView", "_totalLineScoreView",
                                           "KDSportsMatchupLineScoreView");
        m.validateClassHasInstanceMethod("KDSportsScoreboardView", "matchup", {"object", nullptr});
        m.validateClassHasInstanceMethod("FJSportsMatchup", "homeEntity", {"object", nullptr});
        m.validateClassHasInstanceMethod("FJSportsMatchup", "homeScore", {"object", nullptr});
        m.validateClassHasInstanceMethod("FJSportsMatchup", "awayEntity", {"object", nullptr});
        m.validateClassHasInstanceMethod("FJSportsMatchup", "awayScore", {"object", nullptr});
        m.validateClassHasInstanceMethod("FJSportsEntity", "name", {"object", nullptr});
        m.validateClassHasInstanceMethod("KDSportsPeriodicScoreboardView", "didChangeMatchupFromMatchup:",
                                         {"void", "object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return false; })
      .method("accessibilityElements", "object()", [](Call& c) -> Value {
        const Value& self = c.self();
        const Value cached = _accessibilityValueForKey(self, scoreline::kScoreboardElementsKey);
        if (!cached.isNil()) return cached;
        Value list = makeMutableArray();
        const Value header = self.safeValueForKey("_headerLabel");
        const Value subtitle = self.safeValueForKey("_subtitleLabel");
        const Value matchup = self.safeValueForKey("matchup");
        if (!matchup.isNil()) {
          header.send("setAccessibilityLabel:",
                      __VLAXStringForVariables({matchup.safeValueForKey("homeEntity").safeValueForKey("name"),
                                                matchup.safeValueForKey("homeScore"),
                                                matchup.safeValueForKey("awayEntity").safeValueForKey("name"),
                                                matchup.safeValueForKey("awayScore"), scoreline::labelOf(subtitle)}));
          addIfPresent(list, header);
          for (const Value& view :
               arrayItems(__VLAccessibilityCastAsClass("QNArray", self.safeValueForKey("_lineScoreViews")))) {
            _accessibilitySetRetainedValue(view, matchup, scoreline::kMatchupKey);
            addIfPresent(list, view);
          }
          const Value total = self.safeValueForKey("_totalLineScoreView");
          _accessibilitySetRetainedValue(total, Value("total"), scoreline::kPeriodTypeKey);
          _accessibilitySetRetainedValue(total, matchup, scoreline::kMatchupKey);
          addIfPresent(list, total);
          const Value venue = self.safeValueForKey("_venueNameLabel");
          _accessibilitySetRetainedValue(venue, Value(true), scoreline::kVenueLabelKey);
          addIfPresent(list, venue);
        }
        _accessibilitySetRetainedValue(self, list, scoreline::kScoreboardElementsKey);
        return list;
      })
      .method("didChangeMatchupFromMatchup:", "void(object)", [](Call& c) -> Value {
        c.super();
        _accessibilityRemoveValueForKey(c.self(), scoreline::kScoreboardElementsKey);
        return {};
      });
}

}  // namespace
