// Store pages: a screen change when a page becomes ready, the section
// control in the store language, and a layout change when a placeholder
// page gives way to its content.
#include "accessibility/Mediamart/Mediamart.h"
#include "accessibility/common/Registration.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerStorePageViewController) {
  SafeCategoryBuilder("VKStorePageViewControllerAccessibility", "VKStorePageViewController")
      .method("_handleViewControllerBecameReady:", "void(object)",
              [](Call& c) -> Value {
                Value result = c.super();
                // Posted after the host's own handling, so that a client reacting to the screen
                // change finds the page as the host left it.
                vl::VLAccessibilityPostNotification(vl::VLAccessibilityScreenChangedNotification, Value());
                return result;
              })
      .method("reloadForSectionsWithGroup:", "bool(object)",
              [](Call& c) -> Value {
                const Value result = c.super();
                // Set after the reload, so the language lands on the control that the reload
                // leaves in place.
                c.self()
                    .safeValueForKey("_segmentedControl")
                    .send("setAccessibilityLanguage:", mediamart::storeLanguageByKey());
                return result;
              })
      .method("_setActiveChildViewController:shouldTearDown:", "void(object, bool)", [](Call& c) -> Value {
        // Read before the host method runs, because that call may replace the active child and the
        // old one could no longer be examined.
        const Value previous = c.self().safeValueForKey("_activeChildViewController");
        const bool wasPlaceholder = !__VLAccessibilitySafeClass("VKPlaceholderViewController", previous).isNil();
        Value result = c.super();
        // Compared by identity: setting the same placeholder again posts nothing, and neither does
        // a change between two ordinary pages or from no page at all.
        if (wasPlaceholder && previous.object() != c.arg(0).object())
          vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, Value());
        return result;
      });
}

}  // namespace
