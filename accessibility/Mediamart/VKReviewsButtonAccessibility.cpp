// The reviews button adds the user rating's stars once there are ratings.
#include "accessibility/Mediamart/StarString.h"
#include "accessibility/common/Registration.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerReviewsButton) {
  SafeCategoryBuilder("VKReviewsButtonAccessibility", "VKReviewsButton")
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value label = c.super();
        if (c.self().safeIntegerForKey("_userRatingCount") < 1) return label;
        return __VLAXStringForVariables({label, starStringForStarCount(c.self().safeFloatForKey("_userRating"))});
      });
}

}  // namespace
