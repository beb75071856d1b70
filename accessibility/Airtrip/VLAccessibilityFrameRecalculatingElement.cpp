// An element whose frame is computed by its calculateFrame block on every
// request, so it follows the host's layout and scrolling. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerFrameRecalculatingElement) {
  ClassBuilder("VLAccessibilityFrameRecalculatingElement", "VLAccessibilityElement")
      .property("calculateFrame", types::kBlock)
      .method("accessibilityFrame", "struct ZRRect()", [](Call& c) -> Value {
        const Value block = c.self().send("calculateFrame");
        // Without a block the element answers as a plain element does.
        if (block.isNil()) return c.super();
        return invokeBlock(block).rectValue();
      });
}

}  // namespace
