// The snippet's attribution and league-app buttons, labelled when the host
// sets their punch-outs. Main thread.
#include "accessibility/Scoreline/Scoreline.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerAttributionView) {
  SafeCategoryBuilder("KDSportsAttributionViewAccessibility", "KDSportsAttributionView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("KDSportsAttributionView", "setAttributionPunchOut:", {"void", "object", nullptr});
        m.validateClassHasInstanceMethod("KDSportsAttributionView", "setLeagueAppPunchOut:", {"void", "object", nullptr});
        m.validateClassHasInstanceVariable("KDSportsAttributionView", "_attributionButton", "VLButton");
        m.validateClassHasInstanceVariable("KDSportsAttributionView", "_leagueAppButton", "VLButton");
      })
      .method("setAttributionPunchOut:", "void(object)", [](Call& c) -> Value {
        c.super();
        const Value button = c.self().safeValueForKey("_attributionButton");
        button.send("setAccessibilityLabel:", scoreline::localized("scores.source"));
        button.send("setAccessibilityHint:", scoreline::localized("scores.source.hint"));
        return {};
      })
      .method("setLeagueAppPunchOut:", "void(object)", [](Call& c) -> Value {
        c.super();
        const Value button = c.self().safeValueForKey("_leagueAppButton");
        button.send("setAccessibilityLabel:", c.arg(0).safeValueForKey("appDisplayName"));
        button.send("setAccessibilityHint:", scoreline::localized("open.league.app.hint"));
        return {};
      });
}

}  // namespace
