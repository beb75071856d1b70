// The shimmering prompt text of the login window acts as a button. Main
// thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerGlintyStringView) {
  SafeCategoryBuilder("NHW_VLGlintyStringViewAccessibility", "_VLGlintyStringView")
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitButton; });
}

}  // namespace
