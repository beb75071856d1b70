// Every node (scenes and label nodes too, unless they answer otherwise): its
// name as label, its children in reverse order as elements, its parent (else
// its scene) as container, and its frame converted through the scene into
// the presenting view. Nothing is cached. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace ax;

std::vector<Value> reversedChildren(const Value& node) { return arrayItems(node.send("_accessibilityGame2dChildrenNodes")); }

ZRRect nodeFrame(const Value& self) {
  const Value node = __VLAccessibilityCastAsClass("GWNode", self);
  const ZRRect frame = node.safeZRRectForKey("frame");
  const Value scene = node.safeValueForKey("scene");
  const Value parent = node.safeValueForKey("parent");
  const Value view = scene.safeValueForKey("view");
  if (node.isNil() || scene.isNil() || parent.isNil() || view.isNil()) return {};
  const ZRPoint corners[] = {{frame.minX(), frame.maxY()},
                             {frame.maxX(), frame.maxY()},
                             {frame.minX(), frame.minY()},
                             {frame.maxX(), frame.minY()}};
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const ZRPoint& corner : corners) {
    const ZRPoint inScene = scene.send("convertPoint:fromNode:", corner, parent).pointValue();
    const ZRPoint inView = scene.send("convertPointToView:", inScene).pointValue();
    x0 = std::min(x0, inView.x);
    y0 = std::min(y0, inView.y);
    x1 = std::max(x1, inView.x);
    y1 = std::max(y1, inView.y);
  }
  return vl::VLAccessibilityConvertFrameToScreenCoordinates(makeRect(x0, y0, x1 - x0, y1 - y0), view);
}

AX_PLUGIN_CLASSES(registerNode) {
  SafeCategoryBuilder("GWNodeAccessibility", "GWNode")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("GWNode", "alpha", {"double", nullptr});
        m.validateClassHasInstanceMethod("GWNode", "isHidden", {"bool", nullptr});
        m.validateClassHasInstanceMethod("GWNode", "children", {"object", nullptr});
        m.validateClassHasInstanceMethod("GWNode", "frame", {"struct ZRRect", nullptr});
        m.validateClassHasInstanceMethod("GWNode", "scene", {"object", nullptr});
        m.validateClassHasInstanceMethod("GWNode", "parent", {"object", nullptr});
        m.validateClassHasInstanceMethod("GWNode", "name", {"object", nullptr});
        m.validateClassHasInstanceMethod("GWNode", "alpha", {"double", nullptr});
        m.validateClassHasInstanceMethod("GWNode", "isHidden", {"bool", nullptr});
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value userLabel = c.self().send("accessibilityUserDefinedLabel");
        if (!plainText(userLabel).empty()) return userLabel;
        return c.self().safeValueForKey("name");
      })
      .method("_accessibilityGame2dChildrenNodes", "object()", [](Call& c) -> Value {
        Value reversed;
        AXPerformSafeBlock([&] {
          std::vector<Value> children = arrayItems(c.self().safeArrayForKey("children"));
          std::reverse(children.begin(), children.end());
          reversed = makeArray(std::move(children));
        });
        return reversed;
      })
      .method("accessibilityElementCount", "int64()", [](Call& c) -> Value {
        const Value host = c.super();
        if (host.integerValue() != vl::kNotFoundIndex) return host;
        return static_cast<int64_t>(reversedChildren(c.self()).size());
      })
      .method("accessibilityElementAtIndex:", "object(int64)", [](Call& c) -> Value {
        const Value host = c.super();
        if (!host.isNil()) return host;
        return c.self().send("_accessibilityGame2dChildrenNodes").send("accessibilityElementAtIndex:", c.arg(0));
      })
      .method("indexOfAccessibilityElement:", "int64(object)", [](Call& c) -> Value {
        const Value host = c.super();
        if (host.integerValue() != vl::kNotFoundIndex) return host;
        const Value children = c.self().send("_accessibilityGame2dChildrenNodes");
        if (children.isNil()) return vl::kNotFoundIndex;
        return children.send("indexOfAccessibilityElement:", c.arg(0));
      })
      .method("accessibilityElementsHidden", "bool()", [](Call& c) -> Value {
        if (c.self().safeDoubleForKey("alpha") == 0.0) return true;
        return c.self().safeBoolForKey("isHidden");
      })
      .method("accessibilityContainer", "object()", [](Call& c) -> Value {
        const Value host = c.super();
        if (!host.isNil()) return host;
        if (Value parent = c.self().safeValueForKey("parent"); !parent.isNil()) return parent;
        return c.self().safeValueForKey("scene");
      })
      .method("accessibilityFrame", "struct ZRRect()", [](Call& c) -> Value {
        const ZRRect host = c.super().rectValue();
        if (!host.isEmpty()) return host;
        return nodeFrame(c.self());
      });
}

}  // namespace
