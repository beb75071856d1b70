// The scene: its frame from its size and anchor point through the view, the
// presenting view as container, and a layout change whenever it is
// presented, resized or removed. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

#include <cmath>

namespace {

using namespace ax;

ZRRect sceneFrame(const Value& self) {
  const Value scene = __VLAccessibilityCastAsClass("GWScene", self);
  if (scene.isNil()) return {};
  const Value view = scene.safeValueForKey("view");
  const ZRSize size = scene.safeZRRectForKey("frame").size;
  const ZRPoint anchor = scene.safeValueForKey("anchorPoint").pointValue();
  const double w = size.width, h = size.height;
  const ZRPoint p1 = scene.send("convertPointToView:", ZRPoint{-w * anchor.x, -h * anchor.y}).pointValue();
  const ZRPoint p2 = scene.send("convertPointToView:", ZRPoint{w - w * anchor.x, h - h * anchor.y}).pointValue();
  return vl::VLAccessibilityConvertFrameToScreenCoordinates(
      makeRect(p1.x, p2.y, std::fabs(p2.x - p1.x), std::fabs(p1.y - p2.y)), view);
}

Value postingLayoutChange(Call& c) {
  const Value result = c.super();
  vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, Value());
  return result;
}

AX_PLUGIN_CLASSES(registerScene) {
  SafeCategoryBuilder("GWSceneAccessibility", "GWScene")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("GWScene", "view", {"object", nullptr});
        m.validateClassHasInstanceMethod("GWScene", "didMoveToView:", {"void", "object", nullptr});
        m.validateClassHasInstanceMethod("GWScene", "didChangeSize:", {"void", "struct ZRSize", nullptr});
      })
      .method("accessibilityFrame", "struct ZRRect()", [](Call& c) -> Value {
        const ZRRect host = c.super().rectValue();
        if (!host.isEmpty()) return host;
        return sceneFrame(c.self());
      })
      .method("accessibilityContainer", "object()", [](Call& c) -> Value {
        const Value host = c.super();
        if (!host.isNil()) return host;
        return c.self().safeValueForKey("view");
      })
      .method("didMoveToView:", "void(object)", postingLayoutChange)
      .method("didChangeSize:", "void(struct ZRSize)", postingLayoutChange)
      .method("willMoveFromView:", "void(object)", postingLayoutChange);
}

}  // namespace
