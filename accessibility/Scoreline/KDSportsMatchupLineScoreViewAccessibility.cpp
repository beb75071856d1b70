// One line-score column: the sport's word for its period, then each team
// with its score in the order the scoreboard shows them. Main thread.
#include "accessibility/Scoreline/Scoreline.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/NumberFormatter.h"
#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"

#include <cstdlib>
#include <mutex>
#include <string>

namespace {

using namespace ax;

const ProcessValue sOrdinalFormatter;

// The process's ordinal formatter, made on first use.
Value ordinalFormatter() {
  std::lock_guard lock(Runtime::current().processMutex());
  Value formatter = sOrdinalFormatter.get();
  if (formatter.isNil()) {
    formatter = make("QNNumberFormatter");
    formatter.send("setNumberStyle:", kNumberStyleOrdinal);
    sOrdinalFormatter.set(formatter);
  }
  return formatter;
}

// The integer a text begins with (blanks and a sign allowed), else 0.
int64_t integerValueOf(const Value& text) { return std::strtoll(plainText(text).c_str(), nullptr, 10); }

Value periodName(const Value& view, const Value& period, const Value& value) {
  const int64_t n = integerValueOf(value);
  const Value ordinal = ordinalFormatter().send("stringFromNumber:", n);
  const std::string sport = view.send("_axSportType").stringOr();
  const bool total = period.isString() && *period.string() == "total";
  if (sport != "Baseball" && total) return scoreline::localized("sport.score.total");
  const bool bare = !period.isNil() && n == 0;
  if (sport == "Baseball") {
    if (!bare) return scoreline::localizedFormat("sport.baseball.inning", {ordinal});
    const std::string p = period.stringOr();
    if (p == "total") return scoreline::localized("sport.baseball.runs");
    if (p == "hits") return scoreline::localized("sport.baseball.hits");
    if (p == "errors") return scoreline::localized("sport.baseball.errors");
    return {};
  }
  const char* format = sport == "Football"     ? "sport.football.half"
                       : sport == "Hockey"     ? "sport.hockey.period"
                       : sport == "Basketball" ? "sport.basketball.quarter"
                                               : nullptr;
  if (!format || bare) return {};
  return scoreline::localizedFormat(format, {ordinal});
}

AX_PLUGIN_CLASSES(registerLineScoreView) {
  SafeCategoryBuilder("KDSportsMatchupLineScoreViewAccessibility", "KDSportsMatchupLineScoreView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("KDSportsMatchupLineScoreView", "periodNameLabel", {"object", nullptr});
        m.validateClassHasInstanceMethod("KDSportsMatchupLineScoreView", "firstScoreLabel", {"object", nullptr});
        m.validateClassHasInstanceMethod("KDSportsMatchupLineScoreView", "secondScoreLabel", {"object", nullptr});
        m.validateClassHasInstanceMethod("FJSportsMatchup", "homeEntity", {"object", nullptr});
        m.validateClassHasInstanceMethod("FJSportsMatchup", "awayEntity", {"object", nullptr});
        m.validateClassHasInstanceMethod("FJSportsEntity", "name", {"object", nullptr});
        m.validateClassHasInstanceMethod("FJSportsEntity", "league", {"object", nullptr});
        m.validateClassHasInstanceMethod("FJSportsLeague", "sport", {"object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("_axSportType", "object()", [](Call& c) -> Value {
        const Value matchup = _accessibilityValueForKey(c.self(), scoreline::kMatchupKey);
        const Value sport =
            matchup.safeValueForKey("awayEntity").safeValueForKey("league").safeValueForKey("sport");
        return __VLAccessibilityCastAsClass("QNString", sport);
      })
      .method("_axPeriodNameForPeriod:withValue:", "object(object, object)",
              [](Call& c) -> Value { return periodName(c.self(), c.arg(0), c.arg(1)); })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value& self = c.self();
        const Value period =
            self.send("_axPeriodNameForPeriod:withValue:", _accessibilityValueForKey(self, scoreline::kPeriodTypeKey),
                      scoreline::labelOf(self.safeValueForKey("periodNameLabel")));
        const Value first = scoreline::labelOf(self.safeValueForKey("firstScoreLabel"));
        const Value second = scoreline::labelOf(self.safeValueForKey("secondScoreLabel"));
        const Value matchup = _accessibilityValueForKey(self, scoreline::kMatchupKey);
        if (matchup.isNil()) return __VLAXStringForVariables({period, first, second});
        const Value home = matchup.safeValueForKey("homeEntity").safeValueForKey("name");
        const Value away = matchup.safeValueForKey("awayEntity").safeValueForKey("name");
        if (matchup.safeBoolForKey("KDSportsHomeIsFirst"))
          return __VLAXStringForVariables(
              {period, __VLAXStringForVariables({home, first}), __VLAXStringForVariables({away, second})});
        return __VLAXStringForVariables(
            {period, __VLAXStringForVariables({away, first}), __VLAXStringForVariables({home, second})});
      });
}

}  // namespace
