// The remote view that shows the extension's content forwards hit tests
// into that content when the point lies over the extension's top view as a
// scroll view sees it. Main thread.
#include "accessibility/Pagerly/Pagerly.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerRemoteView) {
  SafeCategoryBuilder("PDFRemoteViewAccessibility", "_VLRemoteView")
      .validations([](ValidationManager& m) { m.validateClass("PDFExtensionTopView"); })
      .method("_accessibilityHitTest:withEvent:", "object(struct ZRPoint, object)", [](Call& c) -> Value {
        const Value remote = __VLAccessibilityCastAsClass("VLView", c.self());
        const Value superview = remote.safeValueForKey("superview");
        const bool topViewClassExists = !AXSafeClassFromString("PDFExtensionTopView").isNil();
        Value topView;
        if (topViewClassExists)
          for (const Value& subview : arrayItems(superview.safeArrayForKey("subviews")))
            if (subview.isKindOfClass("PDFExtensionTopView")) {
              topView = subview;
              break;
            }
        if (!topView.isNil() && !superview.isNil()) {
          const ZRRect r = topView.safeZRRectForKey("frame");
          const ZRPoint p = c.arg(0).pointValue();
          for (Value v = superview; !v.isNil(); v = v.safeValueForKey("superview")) {
            if (!v.isKindOfClass("VLScrollView")) continue;
            const ZRPoint point = pagerly::safeSend(v, "convertPoint:fromView:", {p, remote}).pointValue();
            const ZRRect rect = pagerly::safeSend(v, "convertRect:fromView:", {r, remote}).rectValue();
            if (pagerly::rectContainsPoint(rect, point)) {
              const auto elements = arrayItems(remote.send("accessibilityElements"));
              return elements.empty() ? Value() : elements.back();
            }
          }
        }
        return c.super();
      });
}

}  // namespace
