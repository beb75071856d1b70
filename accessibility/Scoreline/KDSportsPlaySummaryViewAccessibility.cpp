// A soccer goal: a sentence of the goal minute and the scorer, the minute
// marked as clock time. Main thread.
#include "accessibility/Scoreline/Scoreline.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

#include <string>

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerPlaySummaryView) {
  SafeCategoryBuilder("KDSportsPlaySummaryViewAccessibility", "KDSportsPlaySummaryView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("KDSportsPlaySummaryView", "goalTime", {"object", nullptr});
        m.validateClassHasInstanceMethod("KDSportsPlaySummaryView", "goalScorer", {"object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value time = __VLAccessibilityCastAsClass("QNString", c.self().safeValueForKey("goalTime"));
        const Value scorer = __VLAccessibilityCastAsClass("QNString", c.self().safeValueForKey("goalScorer"));
        if (time.isNil() || scorer.isNil()) return c.super();
        std::string minute = *time.string();
        if (const size_t colon = minute.find(':'); colon != std::string::npos) minute.resize(colon);
        const std::string text = plainText(scoreline::localizedFormat("sport.soccer.goal", {Value(minute), scorer}));
        const size_t at = minute.empty() ? std::string::npos : text.find(minute);
        if (at == std::string::npos) return Value(text);
        auto spoken = AXAttributedString::make(text);
        spoken->setAttribute(VLAccessibilityTokenClockTime, true, QNRange{at, minute.size()});
        return Value(spoken);
      });
}

}  // namespace
