// The content rating of a detail page reads as static text.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerContentRatingView) {
  SafeCategoryBuilder("VideosContentRatingViewAccessibility", "VideosContentRatingView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("VideosContentRatingView", "text", {"@", nullptr});
      })
      .method("isAccessibilityElement", "B", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "@", [](Call& c) -> Value { return c.self().safeValueForKey("text"); })
      .method("accessibilityTraits", "Q", [](Call&) -> Value { return vl::VLAccessibilityTraitStaticText; });
}

}  // namespace
