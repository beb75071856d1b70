// The icons view announces the new page 0.1 s after the scrubber moves,
// when the thumbnail view's value changed by then. Main thread; the timer
// runs its block on the main queue.
#include "accessibility/Pagerly/Pagerly.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/MainQueue.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

const char kAnnouncementTimerKey = 0;

std::shared_ptr<AXDispatchTimer> announcementTimer(const Value& view) {
  auto timer = __VLAccessibilityGetAssociatedObject(view, &kAnnouncementTimerKey).as<AXDispatchTimer>();
  if (!timer) {
    timer = AXDispatchTimer::initWithTargetSerialQueue(MainQueue::shared());
    __VLAccessibilitySetAssociatedObject(view, &kAnnouncementTimerKey, timer);
  }
  return timer;
}

Value thumbnailAncestor(const Value& view) {
  if (AXSafeClassFromString("PDFThumbnailView").isNil()) return {};
  for (Value v = view; !v.isNil(); v = v.safeValueForKey("superview"))
    if (v.isKindOfClass("PDFThumbnailView")) return v;
  return {};
}

AX_PLUGIN_CLASSES(registerIconsView) {
  SafeCategoryBuilder("PDFIconsViewAccessibility", "PDFIconsView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("PDFIconsView", "_updateScrubberForPageIndex:", {"void", "int32", nullptr});
        m.validateClass("PDFThumbnailView");
      })
      .method("_updateScrubberForPageIndex:", "void(int32)", [](Call& c) -> Value {
        c.super();
        const auto timer = announcementTimer(c.self());
        const Value thumbnail = thumbnailAncestor(c.self());
        const Value before = thumbnail.send("accessibilityValue");
        const WeakRef weak = thumbnail.object();
        timer->afterDelay(0.1, [weak, before] {
          const Value strong = Value(weak.lock());
          if (strong.isNil()) return;
          const Value now = strong.send("accessibilityValue");
          if (!now.isEqual(before)) vl::VLAccessibilityPostNotification(vl::VLAccessibilityAnnouncementNotification, now);
        });
        return {};
      });
}

}  // namespace
