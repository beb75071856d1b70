// The show-more view: one element labelled by its label. Main thread.
#include "accessibility/Playhub/Playhub.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerXRShowMoreView) {
  SafeCategoryBuilder("XRShowMoreViewAccessibility", "XRShowMoreView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("XRShowMoreView", "label", {"object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value { return playhub::labelOf(c.self(), "label"); });
}

}  // namespace
