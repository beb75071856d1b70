// Glue (once-token form, host checks in the validation block), the bundle's
// localizer (cached bundle, table "SportsAccessibility") and the helpers.
#include "accessibility/Scoreline/Scoreline.h"

#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

// Passed to initializeOnce on each run of the glue block, so checks and installation below hang on
// this one token.
const ProcessValue sOnce;

// All host checks of this bundle sit in one function, which is handed to the validation handler. A
// category that starts to use a further host variable or getter needs its line here.
void hostChecks(ValidationManager& m) {
  m.validateClassHasInstanceVariable("KDSportsMatchupScheduleTeamView", "_nameLabel", "VLLabel");
  m.validateClassHasInstanceVariable("KDSportsMatchupScheduleLineScoreView", "_firstScoreLabel", "VLLabel");
  m.validateClassHasInstanceVariable("KDSportsMatchupScheduleLineScoreView", "_secondScoreLabel", "VLLabel");
  m.validateClassHasInstanceVariable("KDSportsMatchupScheduleLineScoreView", "_periodNameLabel", "VLLabel");
  m.validateClassHasInstanceVariable("KDSportsEntityGroupStandingTitleView", "_nameLabel", "VLLabel");
  // Only the array type is checked; what the array holds is not covered, and the same goes for the
  // line score views further down.
  m.validateClassHasInstanceVariable("KDSportsAthleteView", "_statGroupViews", "QNMutableArray");
  m.validateClassHasInstanceVariable("KDSportsMatchupView", "_scoreboardView", "KDSportsScoreboardView");
  m.validateClassHasInstanceVariable("KDSportsScoreboardView", "_venueNameLabel", "VLLabel");
  m.validateClassHasInstanceVariable("KDSportsPeriodicScoreboardView", "_firstTeamNameLabel", "VLLabel");
  m.validateClassHasInstanceVariable("KDSportsPeriodicScoreboardView", "_secondTeamNameLabel", "VLLabel");
  m.validateClassHasInstanceVariable("KDSportsPeriodicScoreboardView", "_lineScoreViews", "QNMutableArray");
  m.validateClassHasInstanceVariable("KDSportsMatchupLineScoreView", "_periodNameLabel", "VLLabel");
  // From here on getters are checked, not variables. The signature says no more than that an
  // object is returned, so code using the result cannot rely on its class from this check.
  m.validateClassHasInstanceMethod("KDSportsTeamAthleteView", "entity", {"object", nullptr});
  m.validateClassHasInstanceMethod("FJSportsAthlete", "position", {"object", nullptr});
  m.validateClassHasInstanceMethod("FJSportsAthlete", "injured", {"object", nullptr});
  m.validateClassHasInstanceMethod("FJSportsTeam", "wins", {"object", nullptr});
  m.validateClassHasInstanceMethod("FJSportsTeam", "losses", {"object", nullptr});
  m.validateClassHasInstanceMethod("KDSportsListView", "domainObjectViews", {"object", nullptr});
  m.validateClassHasInstanceMethod("KDSportsMatchupScheduleView", "league", {"object", nullptr});
  m.validateClassHasInstanceMethod("FJSportsLeague", "sport", {"object", nullptr});
  m.validateClassHasInstanceMethod("KDSportsScoreboardView", "matchup", {"object", nullptr});
  m.validateClassHasInstanceMethod("FJSportsMatchup", "homeEntity", {"object", nullptr});
  m.validateClassHasInstanceMethod("FJSportsEntity", "league", {"object", nullptr});
}

AX_PLUGIN_CLASSES(registerGlue) {
  // The class name is repeated in accessibilityLocalizedString, where it leads to the bundle; the
  // two strings have to stay equal.
  plugin::defineGlueClass({"AXScorelineGlue", [] {
                             plugin::initializeOnce(sOnce, [] {
                               // The block passes on the checks, the names for the pre-validation
                               // and the list of categories. A category missing from the list is
                               // not named for installation, even if its class is registered
                               // elsewhere.
                               plugin::performValidations(
                                   {plugin::validationHandler(hostChecks),
                                    plugin::preValidationHandler("Scoreline AX Bundle", "Scoreline"),
                                    {},
                                    plugin::installationHandler({
                                        "KDSportsMatchupScheduleTeamViewAccessibility",
                                        "KDSportsMatchupLineScoreViewAccessibility",
                                        "KDSportsPeriodicScoreboardViewAccessibility",
                                        "KDSportsBaseballScoreboardViewAccessibility",
                                        "KDSportsSoccerScoreboardViewAccessibility",
                                        "KDSportsAttributionViewAccessibility",
                                        "KDSportsEntityStandingsListViewAccessibility",
                                        "KDSportsAthleteStatGroupViewAccessibility",
                                        "KDSportsTeamStandingViewAccessibility",
                                        "KDSportsTeamHeaderViewAccessibility",
                                        "KDSportsTeamAthleteViewAccessibility",
                                        "KDSportsTeamsListViewAccessibility",
                                        "KDSportsListViewAccessibility",
                                        "KDSportsEntityGroupStandingTitleViewAccessibility",
                                        "KDSportsMatchupViewAccessibility",
                                        "KDSportsAthleteStandingViewAccessibility",
                                        "KDSportsPlaySummaryViewAccessibility",
                                        "KDSportsOvessaUIContentLabelAccessibility",
                                    })});
                             });
                           }});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  // Local and static, so it is made on the first call and kept for all later ones. The bundle can
  // then be looked up once and not for each text.
  static const ax::plugin::CachedBundle sBundle;
  // The lookup is passed as a function, so it can wait until a bundle is needed, by which time the
  // glue class should have been defined. The table has to be named because this bundle's texts are
  // not in the default one.
  return ax::plugin::localizedString(sBundle.get([] { return ax::plugin::bundleOfClass("AXScorelineGlue"); }), key,
                                     "SportsAccessibility");
}

namespace scoreline {

// Wraps the key in a Value and takes the exported path, so C++ callers get the same bundle and
// table as callers from outside.
ax::Value localized(std::string_view key) { return accessibilityLocalizedString(ax::Value(key)); }

// The arguments are filled in by the order the localized text expects, so callers must keep to the
// order of that text.
ax::Value localizedFormat(std::string_view key, const std::vector<ax::Value>& arguments) {
  const ax::Value format = localized(key);
  // Leaves with nil while the missing text can still be recognised; past stringOr() it would be a
  // plain string, and the formatter would be run on it.
  if (format.isNil()) return {};
  return ax::Value(ax::localizedStringWithFormat(format.stringOr(), arguments));
}

// A nil object gives a nil label without any message being sent, so callers can pass on a
// looked-up view without testing it first.
ax::Value labelOf(const ax::Value& object) { return object.isNil() ? ax::Value() : object.send("accessibilityLabel"); }

// Keeps the order of the array, so the labels are read in the order in which the views are stored:
// "A", "B" and "C" become "A, B, C".
ax::Value joinedLabelsOf(const ax::Value& array) {
  std::vector<ax::Value> labels;
  // An item without a label still adds its nil entry, so labels has as many entries as the array;
  // leaving gaps out of the text is left to the joining call.
  for (const ax::Value& item : ax::arrayItems(array)) labels.push_back(labelOf(item));
  return ax::__VLAXStringForVariables(labels);
}

}  // namespace scoreline
