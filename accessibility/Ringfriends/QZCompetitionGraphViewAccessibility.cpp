// The competition graph, drawn without views, as one element per
// competition day: labelled with its date, valued with both day scores.
// The day elements are made anew on every load of accessibility information
// and after every redraw. Main thread.
#include "accessibility/Ringfriends/Ringfriends.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Calendar.h"
#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

// The day's score of an array of numbers; 0 beyond its end.
uint64_t dayScore(const std::vector<Value>& scores, int64_t day) {
  // The cast comes before the comparison, so a negative day would become a huge index and also
  // give 0. With five scores, day 4 reads the last one and day 5 gives 0.
  return static_cast<size_t>(day) < scores.size() ? scores[static_cast<size_t>(day)].unsignedValue() : 0;
}

// Builds the whole list afresh from the competition and replaces the view's old one in a single
// call at the end, so no half-built list is ever set.
void annotateGraph(const Value& self) {
  const Value view = __VLAccessibilityCastAsClass("VLView", self);
  const Value competition = self.safeValueForKey("_competition");
  Value date = __VLAccessibilityCastAsClass("QNDate", competition.safeValueForKey("startDate"));
  const Value duration = __VLAccessibilityCastAsClass("QNDateComponents", competition.safeValueForKey("durationDateComponents"));
  const int64_t days = duration.safeIntegerForKey("day");
  const ZRRect bounds = view.safeZRRectForKey("bounds");
  const double w = bounds.size.width;
  const double h = bounds.size.height;
  // Zero days must stop here, since the column width is divided by them. Writing !(w > 0) instead
  // of w <= 0 also turns away NaN. A negative count passes: the loop then never runs and an empty
  // array is set, not nil.
  if (view.isNil() || competition.isNil() || date.isNil() || days == 0 || !(w > 0) || !(h > 0)) {
    // Setting nil matters as much as returning: otherwise elements from an earlier load would stay
    // on a graph that no longer has data or size.
    self.send("setAccessibilityElements:", Value());
    return;
  }

  // The name is a value attached to the competition under this key, not a property of its class.
  // The cast drops anything that is not a string, and the generic name then takes its place.
  Value opponent = __VLAccessibilityCastAsClass("QNString", _accessibilityValueForKey(competition, "kAXFriendDisplayNameForCompetition"));
  if (opponent.isEmptyString()) opponent = ringfriends::localized("competition.opponent.generic.name");
  const std::vector<Value> mine = arrayItems(competition.safeArrayForKey("scores"));
  const std::vector<Value> theirs = arrayItems(competition.safeArrayForKey("opponentScores"));
  const Value calendar = AXSafeClassFromString("QNCalendar").send("currentCalendar");
  const Value format = ringfriends::localized("competition.opponentscore.vs.myscore");
  // Equal columns over the full width: 350 points and 7 days give 50 each, so day 3 starts at 150
  // from the left edge of the bounds.
  const double width = w / static_cast<double>(days);

  std::vector<Value> elements;
  for (int64_t day = 0; day < days; ++day) {
    const Value element = make("VLAccessibilityElement", "initWithAccessibilityContainer:", {view});
    element.send("setAccessibilityLabel:", AXDateStringForFormat(date, "EEEE, MMM d"));
    // The argument order is fixed by the localized format: opponent's name, opponent's score, own
    // score, as in "Ana 1,100, you 100". Both numbers are formatted beforehand, so the format
    // receives finished texts.
    element.send("setAccessibilityValue:",
                 localizedStringWithFormat(format.stringOr(), {opponent, AXFormatInteger(static_cast<int64_t>(dayScore(theirs, day))),
                                                               AXFormatInteger(static_cast<int64_t>(dayScore(mine, day)))}));
    // The day's column of the graph, in the graph's own coordinates.
    element.send("setBounds:", makeRect(bounds.origin.x + static_cast<double>(day) * width, 0, width, h));
    elements.push_back(element);
    // Moves on by a calendar day and not by 86400 seconds, so a day of 23 or 25 hours cannot skip
    // or repeat a date. It stands at the end of the loop because the first element needs the start
    // date itself.
    date = calendar.send("dateByAddingUnit:value:toDate:options:", kCalendarUnitDay, int64_t{1}, date, uint64_t{0});
  }
  self.send("setAccessibilityElements:", makeArray(std::move(elements)));
}

AX_PLUGIN_CLASSES(registerGraphView) {
  SafeCategoryBuilder("QZCompetitionGraphViewAccessibility", "QZCompetitionGraphView")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("QZCompetitionGraphView", "VLView");
        m.validateClassHasInstanceVariable("QZCompetitionGraphView", "_competition", "QZCompetition");
        // This signature has to match the override below, which is what renews the elements after
        // a change in the drawing.
        m.validateClassHasInstanceMethod("QZCompetitionGraphView", "drawRect:", {"void", "struct ZRRect", nullptr});
        for (const char* member : {"startDate", "durationDateComponents", "scores", "opponentScores"})
          m.validateClassHasInstanceMethod("QZCompetition", member, {"object", nullptr});
      })
      .method("_axAnnotateGraphElements", "void()", [](Call& c) -> Value {
        annotateGraph(c.self());
        return {};
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        // The inherited load runs first, so the list set by the annotation is the one that
        // remains.
        c.super();
        c.self().send("_axAnnotateGraphElements");
        return {};
      })
      .method("drawRect:", "void(struct ZRRect)", [](Call& c) -> Value {
        c.super();
        // Drawing goes through the load method and not straight to the annotation, so both
        // occasions take the same path. The load does not draw in turn, hence no loop.
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      });
}

}  // namespace
