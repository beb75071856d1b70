// Store web views hand scroll and escape requests to the script observers,
// page through stacked pop-ups, and count as scroll ancestors while pop-ups
// are stacked.
#include "accessibility/Mediamart/Mediamart.h"
#include "accessibility/Mediamart/WebActions.h"
#include "accessibility/common/Registration.h"
#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/NotificationCenter.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;
using namespace mediamart;

// Posted without a sender; the script observers register without one too, so the notification's
// name is what links them.
void postWebAction(Value userInfo) {
  QNNotificationCenter::defaultCenter().postNotificationName(kAXActionForWebNotification, Value(), userInfo);
}

AX_PLUGIN_CLASSES(registerWebView) {
  SafeCategoryBuilder("VKWebViewAccessibility", "VKWebView")
      .method("accessibilityScroll:", "bool(int64)",
              [](Call& c) -> Value {
                // The direction travels as the plain number received, and the observer maps it to
                // a scroll method.
                postWebAction(makeDictionary(
                    {{kWebActionKey, kWebActionScroll}, {kWebActionDirection, c.arg(0).integerValue()}}));
                // Always false: the observers act later on the main queue, so no outcome is known
                // here.
                return false;
              })
      .method("accessibilityPerformEscape", "bool()",
              [](Call&) -> Value {
                postWebAction(makeDictionary({{kWebActionKey, kWebActionEscape}}));
                return false;
              })
      .method("accessibilityScrollRightPage", "bool()",
              [](Call& c) -> Value { return pageThroughPopups() ? Value(true) : c.super(); })
      .method("_accessibilityVKWebViewIsScrollAncestor", "bool()",
              [](Call& c) -> Value {
                // Two stacked pop-ups are the least that paging can close one of, so a single
                // pop-up leaves the decision to the host.
                if (popupStack().count > 1) return true;
                // The host's answer is fetched through the helper because the override below sends
                // its query back to this method; a plain send to self would recurse without end.
                return hostAnswer(c.self(), "VKWebView", "_accessibilityIsScrollAncestor").boolValue();
              })
      .method("_accessibilityIsScrollAncestor", "bool()",
              [](Call& c) -> Value { return c.self().send("_accessibilityVKWebViewIsScrollAncestor"); });
}

}  // namespace
