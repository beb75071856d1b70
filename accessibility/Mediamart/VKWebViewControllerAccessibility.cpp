// A web page replacing its placeholder changes the layout; the page is a
// semantic group.
#include "accessibility/common/Registration.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerWebViewController) {
  SafeCategoryBuilder("VKWebViewControllerAccessibility", "VKWebViewController")
      .method("_removePlaceholderBackgroundView", "void()",
              [](Call& c) -> Value {
                Value result = c.super();
                vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, Value());
                return result;
              })
      .method("accessibilityContainerType", "int64()",
              [](Call&) -> Value { return vl::VLAccessibilityContainerTypeSemanticGroup; });
}

}  // namespace
