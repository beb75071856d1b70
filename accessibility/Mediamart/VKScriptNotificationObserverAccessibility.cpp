// The framework's script notification observers perform the web actions
// that the store's web views post, on the main queue after the current turn.
#include "accessibility/Mediamart/WebActions.h"
#include "accessibility/common/Registration.h"
#include "platform/axruntime/MainQueue.h"
#include "platform/axruntime/NotificationCenter.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;
using namespace mediamart;

// The host method that performs a scroll direction; empty for any other.
const char* scrollAction(int64_t direction) {
  switch (direction) {
    case 1:  // right
    case 5:  // next
      return "_accessibilityPerformScrollRight";
    case 2:  // left
    case 6:  // previous
      return "_accessibilityPerformScrollLeft";
    case 3: return "_accessibilityPerformScrollUp";
    case 4: return "_accessibilityPerformScrollDown";
    default: return "";
  }
}

void performWebAction(const Value& observer, const Value& notification) {
  const Value userInfo = notification.safeValueForKey("userInfo");
  const std::string key = userInfo.safeValueForKey(kWebActionKey).stringOr();
  const char* action = "";
  if (key == kWebActionScroll)
    action = scrollAction(userInfo.safeIntegerForKey(kWebActionDirection));
  else if (key == kWebActionEscape)
    action = "_accessibilityPerformEscape";
  // Performed by key, so a host without the method does nothing.
  if (*action) observer.safeValueForKey(action);
}

AX_PLUGIN_CLASSES(registerScriptNotificationObserver) {
  SafeCategoryBuilder("VKScriptNotificationObserverAccessibility", "VKScriptNotificationObserver")
      .method("init", "object()",
              [](Call& c) -> Value {
                Value self = c.super();
                QNNotificationCenter::defaultCenter().addObserver(
                    self, "_axActionOccurredForWeb:", kAXActionForWebNotification, Value());
                return self;
              })
      .method("dealloc", "void()",
              [](Call& c) -> Value {
                QNNotificationCenter::defaultCenter().removeObserver(c.self());
                return c.super();
              })
      .method("_axActionOccurredForWeb:", "void(object)", [](Call& c) -> Value {
        // The block keeps the observer and the notification until it runs.
        AXPerformBlockOnMainThreadAfterDelay(
            0.0, [observer = c.self(), notification = c.arg(0)] { performWebAction(observer, notification); });
        return {};
      });
}

}  // namespace
