// The shell's orientation wrapper view takes no touches for the screen
// reader. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerOrientationTransformWrapperView) {
  SafeCategoryBuilder("LQOrientationTransformWrapperViewAccessibility", "LQOrientationTransformWrapperView")
      .method("_accessibilityIsUserInteractionEnabled", "bool()", [](Call&) -> Value { return false; });
}

}  // namespace
