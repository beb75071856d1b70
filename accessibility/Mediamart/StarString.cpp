#include "accessibility/Mediamart/StarString.h"

#include <algorithm>
#include <cmath>

#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

extern "C" AX_EXPORT ax::Value starStringForStarCount(float rating) {
  float r = std::isnan(rating) ? 0.0f : rating;
  r = std::max(std::min(r, 1.0f), 0.0f);
  // Tenths, ties to even (the default rounding mode), then five stars: a
  // multiple of 0.5 from 0 to 5, all in single precision.
  r = std::nearbyint(r * 10.0f) / 10.0f;
  const float stars = r * 5.0f;
  const auto whole = static_cast<int>(stars);
  if (stars > static_cast<float>(whole)) {
    const ax::Value format = vl::accessibilityViewloomLocalizedString("star.count.float");
    return ax::localizedStringWithFormat(format.stringOr(), {ax::Value(static_cast<double>(stars))});
  }
  return ax::VLAXStarRatingStringForRating(whole);
}
