// The rating text of the content-rating wrapper view (videos app only).
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerContentRatingWrapperView) {
  SafeCategoryBuilder("VideosContentRatingWrapperViewAccessibility", "VideosContentRatingWrapperView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("VideosContentRatingWrapperView", "_ratingText", "QNString");
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return c.self().send("_accessibilityStringForLabelKeyValues:", "_ratingText");
      });
}

}  // namespace
