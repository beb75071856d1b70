// A standings group's title, read as a header. Main thread.
#include "accessibility/Scoreline/Scoreline.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerGroupStandingTitleView) {
  SafeCategoryBuilder("KDSportsEntityGroupStandingTitleViewAccessibility", "KDSportsEntityGroupStandingTitleView")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitHeader; })
      .method("accessibilityLabel", "object()",
              [](Call& c) -> Value { return scoreline::labelOf(c.self().safeValueForKey("_nameLabel")); });
}

}  // namespace
