// Rows inside the detail page are laid out by the page itself: they are not
// scrolled into view.
#include "accessibility/Videos/DetailPage.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerVLTableViewCell) {
  SafeCategoryBuilder("VideosVLTableViewCellAccessibility", "VLTableViewCell")
      .method("_accessibilityShouldBypassScrollToVisibleWithChild", "bool()",
              [](Call& c) -> Value { return !videos::detailControllerAbove(c.self()).isNil(); })
      .method("_accessibilityScrollToVisible", "bool()", [](Call& c) -> Value {
        if (c.self().send("_accessibilityShouldBypassScrollToVisibleWithChild").boolValue()) return false;
        return c.super();
      });
}

}  // namespace
