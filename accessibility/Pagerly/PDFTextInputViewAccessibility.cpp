// The text input view is hidden from assistive technologies. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerTextInputView) {
  SafeCategoryBuilder("PDFTextInputViewAccessibility", "PDFKeyweaveView")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return false; });
}

}  // namespace
