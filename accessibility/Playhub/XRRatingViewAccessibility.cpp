// A rating view: its value (0 to 1) read as the runtime's text for that many
// of five stars. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerRatingView) {
  SafeCategoryBuilder("XRRatingViewAccessibility", "XRRatingView")
      .validations([](ValidationManager& m) { m.validateClassHasInstanceVariable("XRRatingView", "_value", "double"); })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const float stars = c.self().safeFloatForKey("_value") * 5.0f;
        return VLAXStarRatingStringForRating(static_cast<double>(stars));
      });
}

}  // namespace
