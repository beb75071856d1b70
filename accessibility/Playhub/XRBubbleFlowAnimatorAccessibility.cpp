// The bubble-flow animator: a layout change 1.5 s after an animated
// transition finishes (never cancelled). Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/MainQueue.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerAnimator) {
  SafeCategoryBuilder("XRBubbleFlowAnimatorAccessibility", "XRBubbleFlowAnimator")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("XRBubbleFlowAnimator", "_finishTransitionWithInfo:", {"void", "object", nullptr});
      })
      .method("_finishTransitionWithInfo:", "void(object)", [](Call& c) -> Value {
        c.super();
        if (c.arg(0).safeBoolForKey("animated"))
          AXPerformBlockOnMainThreadAfterDelay(1.5, [] {
            vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, Value());
          });
        return {};
      });
}

}  // namespace
