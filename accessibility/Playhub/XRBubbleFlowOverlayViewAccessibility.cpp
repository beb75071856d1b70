// The bubble-flow overlay: its siblings stay reachable when it overgrows
// them. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerOverlay) {
  SafeCategoryBuilder("XRBubbleFlowOverlayViewAccessibility", "XRBubbleFlowOverlayView")
      .method("_accessibilityAllowsSiblingsWhenOvergrown", "bool()", [](Call&) -> Value { return true; });
}

}  // namespace
