// A soccer scoreboard: on each new matchup the header reads teams, scores
// and the subtitle, and the subtitle stops being an element. Main thread.
#include "accessibility/Scoreline/Scoreline.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerSoccerScoreboardView) {
  SafeCategoryBuilder("KDSportsSoccerScoreboardViewAccessibility", "KDSportsSoccerScoreboardView")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("KDSportsSoccerScoreboardView", "KDSportsScoreboardView");
        m.validateClassHasInstanceMethod("KDSportsSoccerScoreboardView", "setMatchup:", {"void", "object", nullptr});
        m.validateClassHasInstanceVariable("KDSportsScoreboardView", "_headerLabel", "OvessaUIContentLabel");
        m.validateClassHasInstanceVariable("KDSportsScoreboardView", "_subtitleLabel", "OvessaUIContentLabel");
        m.validateClassHasInstanceMethod("FJSportsMatchup", "homeEntity", {"object", nullptr});
        m.validateClassHasInstanceMethod("FJSportsMatchup", "homeScore", {"object", nullptr});
        m.validateClassHasInstanceMethod("FJSportsMatchup", "awayEntity", {"object", nullptr});
        m.validateClassHasInstanceMethod("FJSportsMatchup", "awayScore", {"object", nullptr});
        m.validateClassHasInstanceMethod("FJSportsEntity", "name", {"object", nullptr});
      })
      .method("setMatchup:", "void(object)", [](Call& c) -> Value {
        c.super();
        const Value& matchup = c.arg(0);
        const Value subtitle = c.self().safeValueForKey("_subtitleLabel");
        subtitle.send("setIsAccessibilityElement:", false);
        c.self().safeValueForKey("_headerLabel")
            .send("setAccessibilityLabel:",
                  __VLAXStringForVariables({matchup.safeValueForKey("homeEntity").safeValueForKey("name"),
                                            matchup.safeValueForKey("homeScore"),
                                            matchup.safeValueForKey("awayEntity").safeValueForKey("name"),
                                            matchup.safeValueForKey("awayScore"), scoreline::labelOf(subtitle)}));
        return {};
      });
}

}  // namespace
