// The album of a track list header as one element: the label and language
// given at creation, and always the header's current frame.
#include "accessibility/common/Registration.h"
#include "platform/axruntime/Object.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerTrackAccessibilityElement) {
  ClassBuilder("XQTrackAccessibilityElement", "VLAccessibilityElement")
      .method("accessibilityFrame", "struct ZRRect()", [](Call& c) -> Value {
        return Value(c.self().send("accessibilityContainer").send("accessibilityFrame").rectValue());
      });
}

}  // namespace
