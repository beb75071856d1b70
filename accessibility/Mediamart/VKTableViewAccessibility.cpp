// A table above a web or app page reports the plain scroll view's status.
#include "accessibility/Mediamart/Mediamart.h"
#include "accessibility/common/Registration.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerTableView) {
  SafeCategoryBuilder("VKTableViewAccessibility", "VKTableView")
      .method("_accessibilityScrollStatus", "object()", [](Call& c) -> Value {
        const Value header = c.self().safeValueForKey("_accessibilityHeaderElement");
        // Either page class is enough to choose the scroll view's status. A header of another
        // class, or none, falls through to the inherited answer.
        if (!__VLAccessibilitySafeClass("VKWebView", header).isNil() ||
            !__VLAccessibilitySafeClass("QZApplicationPageView", header).isNil())
          return c.self().safeValueForKey("_accessibilityVLScrollViewScrollStatus");
        return mediamart::superOrNil(c);
      });
}

}  // namespace
