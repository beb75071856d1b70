// A text bubble: one element labelled by its text. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerTextBubble) {
  SafeCategoryBuilder("XRTextBubbleControlAccessibility", "XRTextBubbleControl")
      .validations([](ValidationManager& m) { m.validateClassHasInstanceMethod("XRTextBubbleControl", "text", {"object", nullptr}); })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value { return c.self().safeValueForKey("text"); });
}

}  // namespace
