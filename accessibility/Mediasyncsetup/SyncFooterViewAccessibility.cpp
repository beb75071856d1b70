// The media-sync footer, a progress display that swaps its subviews:
// assistive technologies hear a layout change when the set of visible
// subviews changes, see the subviews as its elements, and an accessibility
// hit test reaches subviews that stick out of its bounds. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/viewloom/Viewloom.h"

#include <optional>
#include <set>

// Set on the footer while an accessibility hit test runs through it.
extern "C" AX_EXPORT const char* const kIsHitTestingSyncFooterView = "isHitTestingSyncFooterView";

namespace {

using namespace ax;

// The footer's subviews that are not hidden; none (not an empty set) when
// there is no such subview or the object is no view.
struct VisibleSubviews {
  std::vector<Value> views;  // keeps them alive while the sets are compared
  std::set<const Object*> identities;
};

std::optional<VisibleSubviews> visibleSubviews(const Value& footer) {
  const Value view = __VLAccessibilityCastAsClass("VLView", footer);
  if (view.isNil()) return std::nullopt;
  VisibleSubviews visible;
  for (const Value& sub : arrayItems(view.send("subviews"))) {
    if (sub.send("isHidden").boolValue()) continue;
    visible.views.push_back(sub);
    visible.identities.insert(sub.object().get());
  }
  if (visible.views.empty()) return std::nullopt;
  return visible;
}

AX_PLUGIN_CLASSES(registerSyncFooterView) {
  SafeCategoryBuilder("SyncFooterViewAccessibility", "SyncFooterView")
      .method("updateProgress:dataSource:", "bool(object, object)", [](Call& c) -> Value {
        const auto before = visibleSubviews(c.self());
        const Value result = c.super();
        const auto after = visibleSubviews(c.self());
        // An update that starts with nothing visible always reports a change.
        if (!before || !after || before->identities != after->identities)
          vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, Value());
        return result;
      })
      .method("accessibilityElements", "object()", [](Call& c) -> Value {
        const Value view = __VLAccessibilityCastAsClass("VLView", c.self());
        return view.isNil() ? Value() : view.send("subviews");
      })
      .method("_accessibilityHitTest:withEvent:", "object(struct ZRPoint, object)", [](Call& c) -> Value {
        const bool wasHitTesting = _accessibilityBoolValueForKey(c.self(), kIsHitTestingSyncFooterView);
        _accessibilitySetBoolValue(c.self(), true, kIsHitTestingSyncFooterView);
        const Value hit = c.super();
        _accessibilitySetBoolValue(c.self(), wasHitTesting, kIsHitTestingSyncFooterView);
        return hit;
      })
      .method("pointInside:withEvent:", "bool(struct ZRPoint, object)", [](Call& c) -> Value {
        const Value view = __VLAccessibilityCastAsClass("VLView", c.self());
        if (!view.isNil() && _accessibilityBoolValueForKey(c.self(), kIsHitTestingSyncFooterView)) {
          for (const Value& sub : arrayItems(view.send("subviews"))) {
            const Value point = view.send("convertPoint:toView:", c.arg(0), sub);
            if (sub.send("pointInside:withEvent:", point, c.arg(1)).boolValue()) return true;
          }
        }
        return c.super();
      });
}

}  // namespace
