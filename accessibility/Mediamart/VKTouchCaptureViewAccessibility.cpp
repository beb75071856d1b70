// The touch-capture view behind a pop-up: a dismiss region that a tap (or
// an escape) closes, letting hit tests through to its pass-through views.
#include <functional>

#include "accessibility/Mediamart/Mediamart.h"
#include "accessibility/common/Registration.h"
#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr uint64_t kControlEventTouchUpInside = 64;
constexpr int64_t kInterfaceIdiomPad = 1;

// Serves both activation and escape. It sends the control event of an ordinary tap, so the actions
// attached to the view do the closing; the answer is true whether or not an action was attached.
Value dismiss(Call& c) {
  c.self().send("sendActionsForControlEvents:", kControlEventTouchUpInside);
  return true;
}

// Searches depth first and stops at the first match. The starting view itself is not tested.
bool hasDescendantOfClass(const Value& view, std::string_view className) {
  for (const Value& sub : arrayItems(view.safeValueForKey("subviews")))
    if (!__VLAccessibilitySafeClass(className, sub).isNil() || hasDescendantOfClass(sub, className)) return true;
  return false;
}

// Asks in a fixed order: the host's own hit test, the pass-through views, and last this view
// itself as the dismiss region.
Value hitTest(Call& c) {
  const Value& self = c.self();
  const Value point = c.arg(0);
  const Value event = c.arg(1);
  const Value hostHit = mediamart::superOrNil(c);
  // Only a hit on something other than this view ends the search; a hit on the view itself must
  // still give the pass-through views their chance.
  if (!hostHit.isNil() && hostHit.object() != self.object()) return hostHit;

  Value passHit;
  for (const Value& view : arrayItems(self.safeValueForKey("passThroughViews"))) {
    // Each pass-through view expects the point in its own coordinates, so it is converted for
    // every view. The first view that answers wins.
    const Value inView = mediamart::sendSafely(view, "convertPoint:fromView:", {point, self});
    passHit = mediamart::sendSafely(view, "_accessibilityHitTest:withEvent:", {inView, event});
    if (!passHit.isNil()) break;
  }
  const bool passHitSelf = !passHit.isNil() && passHit.object() == self.object();
  if (!passHit.isNil() && !passHitSelf) return passHit;

  const int64_t idiom =
      AXSafeClassFromString("VLDevice").safeValueForKey("currentDevice").safeIntegerForKey("userInterfaceIdiom");
  // With no hit from either source, the view offers itself only on a pad and only for a point
  // inside it; on another idiom the same point gives nil.
  const bool candidate =
      passHitSelf || !hostHit.isNil() ||
      (passHit.isNil() && self.send("pointInside:withEvent:", point, event).boolValue() && idiom == kInterfaceIdiomPad);
  if (!candidate) return {};
  // A capture view without subviews answers nil, so an empty one does not take the hit.
  return arrayItems(self.safeValueForKey("subviews")).empty() ? Value() : self;
}

AX_PLUGIN_CLASSES(registerTouchCaptureView) {
  SafeCategoryBuilder("VKTouchCaptureViewAccessibility", "VKTouchCaptureView")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return false; })
      .method("accessibilityLabel", "object()",
              [](Call&) -> Value { return vl::accessibilityViewloomLocalizedString("popover.view.dimiss.region"); })
      .method("accessibilityContainerType", "int64()",
              [](Call&) -> Value { return vl::VLAccessibilityContainerTypeSemanticGroup; })
      .method("accessibilityActivate", "bool()", dismiss)
      .method("accessibilityPerformEscape", "bool()", dismiss)
      .method("_accessibilityAllowsSiblingsWhenOvergrown", "bool()",
              [](Call& c) -> Value { return !hasDescendantOfClass(c.self(), "VKMaskedView"); })
      .method("_accessibilityHitTest:withEvent:", "object(struct ZRPoint, object)", hitTest);
}

}  // namespace
