// The bordered content-rating label, read as a sentence. Main thread.
#include "accessibility/Cinemaline/Cinemaline.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerBorderedLabelView) {
  SafeCategoryBuilder("OvessaUIBorderedLabelViewAccessibility", "OvessaUIBorderedLabelView")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value rating = cinemaline::labelOf(c.self().safeValueForKey("_ratingLabel"));
        if (plainText(rating).empty()) return {};
        return cinemaline::localizedFormat("movie.rating", {rating});
      });
}

}  // namespace
