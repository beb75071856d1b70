/*
 * Finds the pop-ups stacked over the store's tab bar and turns a page scroll into closing the
 * selected one. The stack is looked up afresh from the shared client controller on each call, so
 * no state is kept between calls. Web views and web documents use the result to choose between
 * this paging and the platform's own.
 */
#include "accessibility/Mediamart/WebActions.h"

#include "accessibility/Mediamart/Mediamart.h"
#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace mediamart {

using namespace ax;

PopupStack popupStack() {
  const Value root = AXSafeClassFromString("VKClientController")
                         .safeValueForKey("sharedController")
                         .safeValueForKey("rootViewController");
  // Any other root controller, or none, gives a default stack.
  if (__VLAccessibilitySafeClass("VKTabBarController", root).isNil()) return {};
  const Value overlay = __VLAccessibilitySafeClass("VKOverlayBackgroundViewController",
                                                   root.safeValueForKey("overlayBackgroundViewController"));
  if (overlay.isNil()) return {};
  return {overlay, arrayItems(overlay.safeValueForKey("_viewControllers")).size()};
}

bool pageThroughPopups() {
  const PopupStack stack = popupStack();
  // The last pop-up is never closed by paging.
  if (!stack.applies() || stack.count < 2) return false;
  const std::vector<Value> controllers = arrayItems(stack.overlay.safeValueForKey("_viewControllers"));
  const int64_t selected = stack.overlay.safeIntegerForKey("_selectedViewControllerIndex");
  // A selection the host left out of range closes nothing, so it does not
  // page either (the platform's answer stands).
  if (selected < 0 || static_cast<uint64_t>(selected) >= controllers.size()) return false;
  sendSafely(stack.overlay, "dismissOverlay:animated:", {controllers[static_cast<size_t>(selected)], true});
  // Taken from the count read before the dismissal, so the animation cannot affect it: 3 pop-ups
  // leave 2, and the summary is given "2" for both places.
  const uint64_t remaining = stack.count - 1;
  const std::string count = AXFormatInteger(static_cast<int64_t>(remaining));
  const Value summary = remaining == 1 ? Value("") : localizedFormat("scroll.popup.summary", {count, count});
  vl::VLAccessibilityPostNotification(vl::VLAccessibilityPageScrolledNotification, summary);
  return true;
}

}  // namespace mediamart
