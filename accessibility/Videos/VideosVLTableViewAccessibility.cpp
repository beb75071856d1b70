// A table view inside the detail page has the page's header containment view
// as its header view.
#include "accessibility/Videos/DetailPage.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerVLTableView) {
  SafeCategoryBuilder("VideosVLTableViewAccessibility", "VLTableView")
      .validations([](ValidationManager& m) {
        m.validateClass("VideosDetailViewController");
        m.validateClassHasInstanceMethod("VideosDetailViewController", "headerContainmentView", {"object", nullptr});
      })
      .method("_accessibilitySupplementaryHeaderViews", "object()", [](Call& c) -> Value {
        const Value controller = videos::detailControllerAbove(c.self());
        if (controller.isNil()) return c.super();
        const Value header = controller.safeValueForKey("headerContainmentView");
        return header.isNil() ? Value() : makeArray({header});
      });
}

}  // namespace
