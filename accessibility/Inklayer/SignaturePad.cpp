#include "accessibility/Inklayer/SignaturePad.h"

#include "accessibility/Inklayer/Inklayer.h"

#include "platform/axruntime/MainQueue.h"
#include "platform/axruntime/Storage.h"
#include "platform/viewloom/Viewloom.h"

namespace inklayer {

namespace {

using namespace ax;

constexpr double kDirectTouchSeconds = 3.0;

void scheduleStop(const Value& pad) {
  auto timer = pad.send("_axDirectTouchTimer").as<AXDispatchTimer>();
  if (!timer) return;
  // Scheduling replaces the pending stop.
  timer->afterDelay(kDirectTouchSeconds, [pad] { pad.send("_axStopDirectTouch"); });
}

}  // namespace

void restartDirectTouchCountdown(const ax::Value& pad) { scheduleStop(pad); }

void addSignaturePadMethods(ax::SafeCategoryBuilder& category, const void* timerKey) {
  category.method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call&) -> Value { return localized("signature.label"); })
      .method("accessibilityHint", "object()", [](Call&) -> Value { return localized("signature.hint"); })
      .method("accessibilityActivationPoint", "struct ZRPoint()", [](Call&) -> Value { return ZRPoint{-1.0, -1.0}; })
      .method("accessibilityActivate", "bool()", [](Call& c) -> Value {
        const Value pad = c.self();
        if (pad.send("_axDirectTouchTimer").isNil())
          pad.send("_setAXDirectTouchTimer:", Value(AXDispatchTimer::initWithTargetSerialQueue(MainQueue::shared())));
        pad.send("setAccessibilityTraits:", vl::VLAccessibilityTraitAllowsDirectInteraction);
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, pad);
        scheduleStop(pad);
        return true;
      })
      .method("_axStopDirectTouch", "void()", [](Call& c) -> Value {
        c.self().send("setAccessibilityTraits:", vl::VLAccessibilityTraitNone);
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, c.self());
        announce(localized("signature.drawing.ended"));
        return {};
      })
      .method("_axDirectTouchTimer", "object()",
              [timerKey](Call& c) -> Value { return __VLAccessibilityGetAssociatedObject(c.self(), timerKey); })
      .method("_setAXDirectTouchTimer:", "void(object)", [timerKey](Call& c) -> Value {
        __VLAccessibilitySetAssociatedObject(c.self(), timerKey, c.arg(0));
        return {};
      });
}

}  // namespace inklayer
