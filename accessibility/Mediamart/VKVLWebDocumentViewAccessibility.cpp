// A web document that cannot scroll sideways pages through stacked pop-ups.
#include "accessibility/Mediamart/WebActions.h"
#include "accessibility/common/Registration.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerWebDocumentView) {
  SafeCategoryBuilder("VKVLWebDocumentViewAccessibility", "VLWebDocumentView")
      .method("accessibilityScrollRightPage", "bool()", [](Call& c) -> Value {
        const Value scroller = c.self().safeValueForKey("_scroller");
        // A content width of 1024 against a visible width of 768 leaves paging to the host; equal
        // widths, or no scroller, go on to the pop-ups.
        if (!scroller.isNil() && scroller.safeValueForKey("_accessibilityContentSize").sizeValue().width !=
                                     scroller.safeZRRectForKey("visibleBounds").size.width)
          return c.super();
        // A true result means a pop-up has already been asked to close, so this must not be called
        // merely as a test.
        return mediamart::pageThroughPopups() ? Value(true) : c.super();
      });
}

}  // namespace
