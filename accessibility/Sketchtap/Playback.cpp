#include "accessibility/Sketchtap/Playback.h"
#include "accessibility/Sketchtap/Sketchtap.h"

#include "platform/axruntime/MainQueue.h"
#include "platform/viewloom/Viewloom.h"

namespace sketchtap {

ax::Value holdBackPlayback(ax::Call& c, double delaySeconds, uint32_t notification) {
  if (!vl::VLAccessibilityIsReadwellRunning()) return c.super();
  if (notification != 0) vl::VLAccessibilityPostNotification(notification, ax::Value());
  _axSetIsWaitingOnHVMessageStart(true);
  ax::AXPerformBlockOnMainThreadAfterDelay(delaySeconds, [play = c.boundSuper(), args = c.args()] {
    play(args);
    _axSetIsWaitingOnHVMessageStart(false);
  });
  return {};
}

}  // namespace sketchtap
