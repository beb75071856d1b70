// The companion-device detail view: a hit test that finds nothing falls
// back to the nearest child. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerCufflingDetailView) {
  SafeCategoryBuilder("QZCompetitionCufflingDetailViewAccessibility", "QZCompetitionCufflingDetailView")
      .method("_accessibilityHitTestShouldFallbackToNearestChild", "bool()", [](Call&) -> Value { return true; });
}

}  // namespace
