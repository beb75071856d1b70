// The widget list's scroll view: one semantic group whose scroll targets are
// moved clear of the major list's header and footer, paging up on a scroll
// up, and its own focus group under full keyboard access. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/viewloom/SystemUI.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr double kHeaderMargin = 50.0;
constexpr int64_t kScrollDirectionUp = 3;
// Set while the plug-in itself asks the host to scroll to an adjusted frame.
constexpr const char* kScrollingToAdjustedFrame = "AXWidgetsScrollingToAdjustedFrame";

Value majorListController(const Value& scrollView) {
  for (Value v = scrollView; !v.isNil(); v = v.safeValueForKey("superview")) {
    const Value controller = v.safeValueForKey("_accessibilityViewController");
    if (!controller.isNil() && controller.isKindOfClass("JQMajorListViewController")) return controller;
  }
  return {};
}

ZRRect adjustedFrame(const Value& scrollView, const ZRRect& frame) {
  const Value controller = majorListController(scrollView);
  auto height = [&](const char* key) {
    const Value view = controller.safeValueForKey(key);
    return view.isNil() ? 0.0 : view.send("accessibilityFrame").rectValue().size.height;
  };
  const double header = height("headerView") + kHeaderMargin;
  const double footer = height("footerView");
  return makeRect(frame.origin.x, frame.origin.y - header, frame.size.width, frame.size.height + header + footer);
}

Value scrollHostTo(const Value& scrollView, const ZRRect& frame) {
  _accessibilitySetBoolValue(scrollView, true, kScrollingToAdjustedFrame);
  const Value result = scrollView.send("_accessibilityScrollToFrame:forView:", frame, Value());
  _accessibilitySetBoolValue(scrollView, false, kScrollingToAdjustedFrame);
  vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification,
                                      vl::kAXPerformElementUpdateImmediatelyToken);
  return result;
}

AX_PLUGIN_CLASSES(registerListScrollView) {
  SafeCategoryBuilder("_JQWidgetListScrollViewAccessibility", "_JQWidgetListScrollView")
      .validations([](ValidationManager& m) {
        m.validateClass("JQWidgetWrapperView");
        m.validateClassHasInstanceMethod("JQMajorListViewController", "headerView", {"object", nullptr});
        m.validateClassHasInstanceMethod("JQMajorListViewController", "footerView", {"object", nullptr});
      })
      .method("accessibilityContainerType", "int64()",
              [](Call&) -> Value { return vl::VLAccessibilityContainerTypeSemanticGroup; })
      .method("shouldGroupAccessibilityChildren", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityScrollToVisibleWithChild:", "bool(object)", [](Call& c) -> Value {
        const Value child = c.arg(0);
        const Value wrapperClass = AXSafeClassFromString("JQWidgetWrapperView");
        const Value wrapper = wrapperClass.isNil() ? Value() : child.send("_accessibilityAncestorIsKindOf:", wrapperClass);
        const ZRRect frame = wrapper.isNil()
                                 ? child.send("accessibilityFrameForScrolling").rectValue()
                                 : adjustedFrame(c.self(), wrapper.send("accessibilityFrameForScrolling").rectValue());
        return scrollHostTo(c.self(), frame);
      })
      .method("_accessibilityScrollToFrame:forView:", "bool(struct ZRRect, object)", [](Call& c) -> Value {
        if (_accessibilityBoolValueForKey(c.self(), kScrollingToAdjustedFrame)) return c.superWith(c.arg(0), Value());
        const ZRRect frame = adjustedFrame(c.self(), c.arg(0).rectValue());
        _accessibilitySetBoolValue(c.self(), true, kScrollingToAdjustedFrame);
        const Value result = c.superWith(frame, Value());
        _accessibilitySetBoolValue(c.self(), false, kScrollingToAdjustedFrame);
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification,
                                            vl::kAXPerformElementUpdateImmediatelyToken);
        return result;
      })
      .method("accessibilityScroll:", "bool(int64)", [](Call& c) -> Value {
        if (c.arg(0).integerValue() == kScrollDirectionUp) return c.self().send("accessibilityScrollUpPage");
        return c.super();
      })
      .method("focusGroupIdentifier", "object()", [](Call& c) -> Value {
        if (c.self().send("_accessibilityIsFKARunningForFocusItem").boolValue())
          return c.self().send("_accessibilityDefaultFocusGroupIdentifier");
        return c.super();
      });
}

}  // namespace
