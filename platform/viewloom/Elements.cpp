// Element helpers: user-defined attributes, ancestor searches, sorted
// descendants, the element-count protocol, unregistering, hit tests and
// point paths.
#include "platform/viewloom/Elements.h"

#include "platform/viewloom/Internal.h"
#include "platform/viewloom/Viewloom.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Storage.h"

#include <algorithm>
#include <cmath>

namespace vl {

using ax::Attribute;
using ax::Call;
using ax::ClassBuilder;
using ax::ZRPoint;
using ax::ZRRect;

namespace {

const char* const kServesAsFirstElementKey = "VLAccessibilityServesAsFirstElement";
const char* const kUnregisteredKey = "VLAccessibilityUnregistered";

bool userDefined(const Value& object, Attribute attribute, Value* out) {
  const ax::Ref& self = object.object();
  if (!self || !self->hasStorage()) return false;
  const auto& attributes = self->storage().attributes;
  auto it = attributes.find(attribute);
  if (it == attributes.end()) return false;
  *out = it->second;
  return true;
}

std::string className(const Value& classOrName) {
  if (const ax::Class* cls = classOrName.classObject()) return cls->name();
  return classOrName.stringOr();
}

Value accessibilityParent(const Value& object) {
  Value parent = object.send("accessibilityContainer");
  if (parent.isNil() && object.respondsToSelector("superview")) parent = object.send("superview");
  return parent;
}

void collectElements(const Value& node, std::vector<Value>& out, int depth) {
  if (depth > 64) return;  // a cycle in a host's element lists
  for (const Value& sub : ax::arrayItems(node.send("subviews"))) {
    if (sub.send("isHidden").boolValue()) continue;
    if (sub.send("isAccessibilityElement").boolValue()) {
      out.push_back(sub);
      continue;
    }
    if (sub.send("accessibilityElementsHidden").boolValue()) continue;
    const Value elements = sub.send("accessibilityElements");
    if (elements.isKindOfClass("QNArray")) {
      for (const Value& e : ax::arrayItems(elements)) {
        if (e.send("isAccessibilityElement").boolValue()) out.push_back(e);
        else if (e.respondsToSelector("subviews")) collectElements(e, out, depth + 1);
      }
      continue;
    }
    collectElements(sub, out, depth + 1);
  }
}

Value hitTest(const Value& view, const ZRPoint& point) {
  if (view.send("isHidden").boolValue()) return {};
  if (!view.send("pointInside:withEvent:", point, Value()).boolValue()) return {};
  const auto subviews = ax::arrayItems(view.send("subviews"));
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    const ZRRect frame = it->send("frame").rectValue();
    const ZRPoint origin = it->send("bounds").rectValue().origin;
    const ZRPoint inner{point.x - frame.origin.x + origin.x, point.y - frame.origin.y + origin.y};
    if (Value hit = hitTest(*it, inner); !hit.isNil()) return hit;
  }
  return view.send("isAccessibilityElement").boolValue() ? view : Value();
}

void setPathPoints(const Value& path, std::vector<Value> points) {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const Value& p : points) {
    const ZRPoint q = p.pointValue();
    x0 = std::min(x0, q.x);
    y0 = std::min(y0, q.y);
    x1 = std::max(x1, q.x);
    y1 = std::max(y1, q.y);
  }
  path.send("setBounds:", points.empty() ? ZRRect{} : ax::makeRect(x0, y0, x1 - x0, y1 - y0));
  path.object()->setVariable("_points", ax::makeArray(std::move(points)));
}

}  // namespace

void registerElementClasses(ax::Runtime& runtime) {
  ClassBuilder(runtime.rootClass())
      .method("accessibilityUserDefinedFrame", "object()", [](Call& c) -> Value {
        Value v;
        return userDefined(c.self(), Attribute::Frame, &v) ? Value(v.rectValue()) : Value();
      })
      .method("accessibilityUserDefinedLabel", "object()", [](Call& c) -> Value {
        Value v;
        return userDefined(c.self(), Attribute::Label, &v) ? v : Value();
      })
      .method("_accessibilityAncestorIsKindOf:", "object(class)", [](Call& c) -> Value {
        const std::string name = className(c.arg(0));
        if (name.empty()) return {};
        int steps = 0;
        for (Value v = accessibilityParent(c.self()); !v.isNil() && steps < 256; v = accessibilityParent(v), ++steps)
          if (v.isKindOfClass(name)) return v;
        return {};
      })
      .method("accessibilityElementCount", "int64()", [](Call& c) -> Value {
        const Value elements = c.self().send("accessibilityElements");
        if (!elements.isKindOfClass("QNArray")) return kNotFoundIndex;
        return static_cast<int64_t>(ax::arrayItems(elements).size());
      })
      .method("accessibilityElementAtIndex:", "object(int64)", [](Call& c) -> Value {
        const auto items = ax::arrayItems(c.self().send("accessibilityElements"));
        const int64_t i = c.arg(0).integerValue();
        return i >= 0 && static_cast<size_t>(i) < items.size() ? items[static_cast<size_t>(i)] : Value();
      })
      .method("indexOfAccessibilityElement:", "int64(object)", [](Call& c) -> Value {
        const auto items = ax::arrayItems(c.self().send("accessibilityElements"));
        for (size_t i = 0; i < items.size(); ++i)
          if (items[i].isEqual(c.arg(0))) return static_cast<int64_t>(i);
        return kNotFoundIndex;
      })
      .method("_accessibilityUnregister", "void()", [](Call& c) -> Value {
        for (auto& [identifier, element] : AssistiveState::shared().focused)
          if (element.lock() == c.selfObject()) element.reset();
        ax::_accessibilitySetBoolValue(c.self(), true, kUnregisteredKey);
        return {};
      })
      .method("_accessibilityIsUnregistered", "bool()",
              [](Call& c) -> Value { return ax::_accessibilityBoolValueForKey(c.self(), kUnregisteredKey); })
      .method("dealloc", "void()", [](Call&) -> Value { return {}; })
      .method("_accessibilityClearChildren", "void()", [](Call& c) -> Value {
        ax::_accessibilityRemoveValueForKey(c.self(), ax::kVLAccessibilityStorageKeyChildren);
        return {};
      })
      .method("_setAccessibilityServesAsFirstElement:", "void(bool)", [](Call& c) -> Value {
        ax::_accessibilitySetBoolValue(c.self(), c.arg(0).boolValue(), kServesAsFirstElementKey);
        return {};
      })
      .method("_accessibilityServesAsFirstElement", "bool()",
              [](Call& c) -> Value { return ax::_accessibilityBoolValueForKey(c.self(), kServesAsFirstElementKey); });

  ClassBuilder("VLView")
      .method("_accessibilityViewAncestorIsKindOf:", "object(class)", [](Call& c) -> Value {
        const std::string name = className(c.arg(0));
        if (name.empty()) return {};
        for (Value v = c.self().send("superview"); !v.isNil(); v = v.send("superview"))
          if (v.isKindOfClass(name)) return v;
        return {};
      })
      .method("_accessibilitySortedElementsWithin", "object()", [](Call& c) -> Value {
        std::vector<Value> elements;
        collectElements(c.self(), elements, 0);
        std::vector<std::pair<ZRRect, Value>> framed;
        for (const Value& e : elements) framed.emplace_back(e.send("accessibilityFrame").rectValue(), e);
        std::stable_sort(framed.begin(), framed.end(), [](const auto& a, const auto& b) {
          if (a.first.minY() != b.first.minY()) return a.first.minY() < b.first.minY();
          return a.first.minX() < b.first.minX();
        });
        std::vector<Value> sorted;
        for (auto& [frame, e] : framed) sorted.push_back(e);
        return ax::makeArray(std::move(sorted));
      })
      .method("_accessibilityHitTest:withEvent:", "object(struct ZRPoint, object)",
              [](Call& c) -> Value { return hitTest(c.self(), c.arg(0).pointValue()); });

  ClassBuilder("VLBezierPath")
      .variable("_points", "QNArray")
      .property("closed", "bool", "isClosed")
      .property("arcCenter", ax::types::kPoint)
      .property("radius", "double")
      .property("startAngle", "double")
      .property("endAngle", "double")
      .property("clockwise", "bool")
      .classMethod("bezierPath", "object()", [](Call&) -> Value {
        Value path = ax::make("VLBezierPath");
        path.send("setKind:", "points");
        setPathPoints(path, {});
        return path;
      })
      .method("points", "object()", [](Call& c) -> Value { return ax::makeArray(ax::arrayItems(c.selfObject()->variable("_points"))); })
      // A new subpath starts at the point; this path keeps one list of points.
      .method("moveToPoint:", "void(struct ZRPoint)", [](Call& c) -> Value {
        auto points = ax::arrayItems(c.selfObject()->variable("_points"));
        points.push_back(c.arg(0).pointValue());
        setPathPoints(c.self(), std::move(points));
        return {};
      })
      .method("addLineToPoint:", "void(struct ZRPoint)", [](Call& c) -> Value {
        auto points = ax::arrayItems(c.selfObject()->variable("_points"));
        points.push_back(c.arg(0).pointValue());
        setPathPoints(c.self(), std::move(points));
        return {};
      })
      .method("closePath", "void()", [](Call& c) -> Value { return c.self().send("setClosed:", true); })
      .classMethod("bezierPathWithArcCenter:radius:startAngle:endAngle:clockwise:", "object(struct ZRPoint, double, double, double, bool)", [](Call& c) -> Value {
        Value path = ax::make("VLBezierPath");
        const ZRPoint center = c.arg(0).pointValue();
        const double r = c.arg(1).doubleValue();
        path.send("setKind:", "arc");
        path.send("setBounds:", ax::makeRect(center.x - r, center.y - r, 2 * r, 2 * r));
        path.send("setArcCenter:", center);
        path.send("setRadius:", r);
        path.send("setStartAngle:", c.arg(2));
        path.send("setEndAngle:", c.arg(3));
        path.send("setClockwise:", c.arg(4));
        return path;
      });
}

}  // namespace vl
