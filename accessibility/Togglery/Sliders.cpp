#include "accessibility/Togglery/Sliders.h"

#include "accessibility/Togglery/Hooks.h"

#include "platform/axruntime/Runtime.h"
#include "platform/clock/Clock.h"
#include "platform/viewloom/Viewloom.h"

namespace togglery {

namespace {

const ax::ProcessValue sContinuousStamp;
const ax::ProcessValue sSteppedStamp;

double nowSeconds() { return static_cast<double>(platform::clock::absoluteNs()) / 1e9; }

}  // namespace

void announceWhileDragging(const ax::Value& slider, SliderKind kind) {
  const ax::ProcessValue& stamp = kind == SliderKind::Continuous ? sContinuousStamp : sSteppedStamp;
  if (nowSeconds() - stamp.get().doubleValue() <= 1.0) return;
  vl::VLAccessibilityPostNotification(vl::VLAccessibilityAnnouncementNotification,
                                      slider.send("_accessibilityAXAttributedValue"));
  stamp.set(nowSeconds());
}

void announceDragEnd(const ax::Value& slider) {
  vl::VLAccessibilityPostNotification(vl::VLAccessibilityAnnouncementNotification,
                                      slider.send("_accessibilityAXAttributedValue"));
}

ax::Value sliderCustomActions(const ax::Value& slider, const ax::Value& inherited) {
  return customActionsWithOpenClose(slider, inherited);
}

}  // namespace togglery
