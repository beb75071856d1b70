// Deferred segment updates change the layout.
#include "accessibility/common/Registration.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerDeferredSegmentedControl) {
  SafeCategoryBuilder("VKDeferredVLSegmentedControlAccessibility", "VKDeferredVLSegmentedControl")
      .method("_commitDeferredInterfaceUpdates", "void()", [](Call& c) -> Value {
        // The host commits first, so the notification goes out when the segments already have
        // their new state. Posted the other way round, it would announce a layout that is still to
        // change.
        Value result = c.super();
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, Value());
        return result;
      });
}

}  // namespace
