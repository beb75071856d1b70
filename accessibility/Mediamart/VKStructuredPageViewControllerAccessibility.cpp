// Clearing a structured page's table drops its cached children.
#include "accessibility/common/Registration.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerStructuredPageViewController) {
  SafeCategoryBuilder("VKStructuredPageViewControllerAccessibility", "VKStructuredPageViewController")
      .method("_accessibilityClearTable:", "void(object)", [](Call& c) -> Value {
        // The cached children go before the notification is posted; in the other order a client
        // answering it at once could still be given the old list. The inherited method is not
        // called.
        _accessibilityRemoveValueForKey(c.self(), kVLAccessibilityStorageKeyChildren);
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, Value());
        return {};
      });
}

}  // namespace
