// Glue (once-token form, host checks in the validation block), the bundle's
// localizer (cached bundle, table "MoviesAccessibility") and the helpers.
#include "accessibility/Cinemaline/Cinemaline.h"

#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

// The once token for this bundle's set-up. It has to outlive each call, hence namespace scope.
const ProcessValue sOnce;

// Runs as the validation handler of the set-up below. The film row's category declares no
// validations of its own, so its four instance variables are checked here; their names must follow
// the keys that rowLabel reads.
void hostChecks(ValidationManager& m) {
  m.validateClass("OvessaMoviesChevronButton");
  m.validateClassHasInstanceVariable("OvessaMoviesMovieListCellView", "_movieTitleLabel", "VLLabel");
  m.validateClassHasInstanceVariable("OvessaMoviesMovieListCellView", "_showtimeLabel", "VLLabel");
  m.validateClassHasInstanceVariable("OvessaMoviesMovieListCellView", "_ratingView", "OvessaUIBorderedLabelView");
  m.validateClassHasInstanceVariable("OvessaMoviesMovieListCellView", "_tomatoView",
                                     "OvessaMoviesRottenTomatoesRatingView");
  m.validateClassHasInstanceVariable("OvessaUIBorderedLabelView", "_ratingLabel", "VLLabel");
  m.validateClassHasInstanceVariable("OvessaMoviesRottenTomatoesRatingView", "_percentageLabel", "VLLabel");
  // These are the instance variables behind the two buttons; the detail view's category checks the
  // getters of the same names without the underscore.
  m.validateClassHasInstanceVariable("OvessaMoviesDetailView", "_watchTrailerButton", "VLButton");
  m.validateClassHasInstanceVariable("OvessaMoviesDetailView", "_reviewsButton", "OvessaUIChevronButton");
  // The chevron button's category repeats these checks and adds accessoryString, so a renamed host
  // method has to be changed in both places.
  m.validateClassHasInstanceMethod("OvessaMoviesChevronButton", "primaryString", {"object", nullptr});
  m.validateClassHasInstanceMethod("OvessaMoviesChevronButton", "secondaryString", {"object", nullptr});
  m.validateClassHasInstanceMethod("OvessaMoviesChevronButton", "showtimeListView", {"object", nullptr});
  m.validateClassHasInstanceMethod("OvessaMoviesShowtimeListView", "showtimes", {"object", nullptr});
  m.validateClassHasInstanceMethod("FJMovieShowtime", "showtime", {"object", nullptr});
  m.validateClassHasInstanceMethod("FJCalendar", "date", {"object", nullptr});
}

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXCinemalineGlue", [] {
                             plugin::initializeOnce(sOnce, [] {
                               // Each name in the installation list must equal the first argument
                               // of its SafeCategoryBuilder call. A new category needs an entry
                               // here besides its own registration.
                               plugin::performValidations(
                                   {plugin::validationHandler(hostChecks),
                                    plugin::preValidationHandler("Cinemaline AX Bundle", "Cinemaline"),
                                    {},
                                    plugin::installationHandler({
                                        "OvessaMoviesMovieListCellViewAccessibility",
                                        "OvessaUIBorderedLabelViewAccessibility",
                                        "OvessaMoviesRottenTomatoesRatingViewAccessibility",
                                        "OvessaMoviesDetailViewAccessibility",
                                        "OvessaMoviesChevronButtonAccessibility",
                                        "OvessaMoviesMovieCreditsViewAccessibility",
                                        "OvessaMoviesChevronCellAccessibility",
                                        "OvessaMoviesAttributionCellAccessibility",
                                        "OvessaMoviesIndividualShowtimeViewAccessibility",
                                    })});
                             });
                           }});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  // A function-local static is made on the first call and kept for later ones, so the cached
  // bundle is shared by every lookup. The class name must match the one given to defineGlueClass
  // above.
  static const ax::plugin::CachedBundle sBundle;
  return ax::plugin::localizedString(sBundle.get([] { return ax::plugin::bundleOfClass("AXCinemalineGlue"); }), key,
                                     "MoviesAccessibility");
}

namespace cinemaline {

// Goes through the exported function, so the helpers and outside callers read the same bundle and
// the same table.
ax::Value localized(std::string_view key) { return accessibilityLocalizedString(ax::Value(key)); }

ax::Value localizedFormat(std::string_view key, const std::vector<ax::Value>& arguments) {
  const ax::Value format = localized(key);
  // A missing format is passed on as nil instead of being formatted, so callers can still tell
  // that there is no text.
  if (format.isNil()) return {};
  return ax::Value(ax::localizedStringWithFormat(format.stringOr(), arguments));
}

// Asks for the label rather than the text, so it also serves views that are not plain labels, such
// as the film row's _tomatoView and _ratingView.
ax::Value labelOf(const ax::Value& object) { return object.isNil() ? ax::Value() : object.send("accessibilityLabel"); }

}  // namespace cinemaline
