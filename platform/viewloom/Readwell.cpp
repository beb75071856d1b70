// The screen reader's touch mode and the ignore-next requests, kept in the
// current runtime's assistive state and event recorder. Main thread.
#include "platform/viewloom/Viewloom.h"

namespace vl {

bool _AXSReadwellTouchEnabled() { return AssistiveState::shared().readwellTouchEnabled; }

void _AXIgnoreNextNotification(VLAccessibilityNotifications notification) {
  AccessibilityEvents::shared().ignoreNext.push_back(notification);
}

}  // namespace vl
