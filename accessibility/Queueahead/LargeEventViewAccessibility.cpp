// A large event view: assistive technologies hear a layout change after
// each of its layout passes. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerLargeEventView) {
  SafeCategoryBuilder("LargeEventViewAccessibility", "Queueahead.LargeEventView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("Queueahead.LargeEventView", "layoutSubviews", {"void", nullptr});
      })
      .method("layoutSubviews", "void()", [](Call& c) -> Value {
        c.super();
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, Value());
        return {};
      });
}

}  // namespace
