// While the screen reader runs, widget platters within half a screen above
// and below the visible list count as visible, so the reader can move to
// them before they scroll in. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr const char* kController = "JQWidgetListViewController";

AX_PLUGIN_CLASSES(registerWidgetListViewController) {
  SafeCategoryBuilder("JQWidgetListViewControllerAccessibility", kController)
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod(kController, "_invokeBlockWithPlatterViewsVisibleInBounds:", {"void", "block", nullptr});
        m.validateClassHasInstanceMethod(kController, "_invokeBlockWithPlatterViewsVisibleInRect:block:",
                                         {"void", "struct ZRRect", "block", nullptr});
        m.validateClassHasInstanceMethod(kController, "_scrollViewIfLoaded", {"object", nullptr});
      })
      .method("_invokeBlockWithPlatterViewsVisibleInBounds:", "void(block)", [](Call& c) -> Value {
        if (!vl::VLAccessibilityIsReadwellRunning()) return c.super();
        const Value scrollView = __VLAccessibilityCastAsClass("VLScrollView", c.self().safeValueForKey("_scrollViewIfLoaded"));
        const ZRRect bounds = scrollView.safeZRRectForKey("bounds");
        if (scrollView.isNil() || bounds.isEmpty()) return c.super();
        const ZRRect widened = insetRect(bounds, 0, -bounds.size.height * 0.5);
        const Value controller = c.self();
        const Value block = c.arg(0);
        bool handled = false;
        AXPerformSafeBlock([&] {
          controller.send("_invokeBlockWithPlatterViewsVisibleInRect:block:", widened, block);
          handled = true;
        });
        if (!handled) return c.super();
        return {};
      });
}

}  // namespace
