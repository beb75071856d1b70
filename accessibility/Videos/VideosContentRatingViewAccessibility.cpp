// The content rating of a detail page reads as static text.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerContentRatingView) {
  SafeCategoryBuilder("VideosContentRatingViewAccessibility", "VideosContentRatingView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("VideosContentRatingView", "text", {"object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value { return c.self().safeValueForKey("text"); })
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitStaticText; });
}

}  // namespace
