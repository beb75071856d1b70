// A film row: title, showtimes, review score and content rating in one
// element. Main thread.
#include "accessibility/Cinemaline/Cinemaline.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

#include <string>

namespace {

using namespace ax;

Value rowLabel(const Value& cell) {
  std::string label;
  auto add = [&label](const Value& part) {
    const std::string text = plainText(part);
    if (text.empty()) return;
    if (!label.empty()) label += ", ";
    label += text;
  };
  add(cinemaline::labelOf(cell.safeValueForKey("_movieTitleLabel")));
  // Only a row that shows times says it does.
  const Value times = cinemaline::labelOf(cell.safeValueForKey("_showtimeLabel"));
  if (!plainText(times).empty()) add(cinemaline::localizedFormat("movie.times", {times}));
  add(cinemaline::labelOf(cell.safeValueForKey("_tomatoView")));
  add(cinemaline::labelOf(cell.safeValueForKey("_ratingView")));
  return Value(label);
}

AX_PLUGIN_CLASSES(registerMovieListCellView) {
  SafeCategoryBuilder("OvessaMoviesMovieListCellViewAccessibility", "OvessaMoviesMovieListCellView")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value { return rowLabel(c.self()); });
}

}  // namespace
