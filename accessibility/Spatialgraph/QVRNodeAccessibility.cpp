// Nodes: child nodes as elements, the parent as container, the name as
// identifier, and a frame projected from the bounding box as the camera of
// the nearest scene view sees it. Nothing is cached. Main thread.
#include "accessibility/Spatialgraph/Spatialgraph.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/log/Log.h"
#include "platform/viewloom/Quickdeck.h"

#include <cstdint>

namespace {

using namespace ax;
using spatialgraph::QVRVector3;

// The eight corners of the bounding box, top face first; empty for a node
// with zero volume.
Value boundingBoxPoints(const Value& self) {
  const Value node = __VLAccessibilityCastAsClass("QVRNode", self);
  // The host writes through these two addresses, passed as integers, so both must stay in scope
  // for the call. They are read only if it answered true; a call that does not complete leaves
  // answered false and counts as no box.
  QVRVector3 min, max;
  bool answered = false;
  AXPerformSafeBlock([&] {
    answered = node.send("getBoundingBoxMin:max:", static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&min)),
                         static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&max)))
                   .boolValue();
  });
  if (!answered) {
    platform::log::handle("com.orvane.accessibility", "app-accessibility")
        .debug("%{public}@ coordinates are undefined for node with zero volume.",
               "_accessibilityQVRVector3BoundingBoxPoints");
    return makeArray();
  }
  // With min (0, 0, 0) and max (1, 2, 3) the first corner is (1, 2, 3) and the fifth (0, 0, 0);
  // the first four share y = 2 and the last four y = 0.
  const QVRVector3 corners[] = {{max.x, max.y, max.z}, {min.x, max.y, max.z}, {min.x, max.y, min.z},
                                {max.x, max.y, min.z}, {min.x, min.y, min.z}, {min.x, min.y, max.z},
                                {max.x, min.y, max.z}, {max.x, min.y, min.z}};
  std::vector<Value> boxed;
  for (const QVRVector3& corner : corners) boxed.push_back(spatialgraph::valueWithQVRVector3(corner));
  return makeArray(std::move(boxed));
}

AX_PLUGIN_CLASSES(registerNode) {
  SafeCategoryBuilder("QVRNodeAccessibility", "QVRNode")
      .validations([](ValidationManager& m) {
        // Declares the host accessors that the methods below read by name for children, container
        // and identifier.
        m.validateClassHasInstanceMethod("QVRNode", "childNodes", {"object", nullptr});
        m.validateClassHasInstanceMethod("QVRNode", "parentNode", {"object", nullptr});
        m.validateClassHasInstanceMethod("QVRNode", "name", {"object", nullptr});
      })
      .classMethod("_isSerializableAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("dealloc", "void()", [](Call& c) -> Value {
        // Unregisters while the object is still whole; the superclass's dealloc ends its life and
        // so has to come last.
        c.self().send("_accessibilityUnregister");
        return c.super();
      })
      .method("accessibilityElements", "object()", [](Call& c) -> Value {
        // The host's answer wins whenever it is not nil, so even an empty list from the host keeps
        // the child nodes from being used.
        const Value host = c.super();
        if (!host.isNil()) return host;
        return c.self().safeArrayForKey("childNodes");
      })
      .method("accessibilityContainer", "object()", [](Call& c) -> Value {
        const Value host = c.super();
        if (!host.isNil()) return host;
        return c.self().safeValueForKey("parentNode");
      })
      .method("isAccessibilityElement", "bool()", [](Call& c) -> Value {
        // A hidden node is never an element; a visible one follows the host's answer.
        if (c.self().safeBoolForKey("isHidden")) return false;
        return c.super();
      })
      .method("accessibilityPath", "object()", [](Call& c) -> Value { return c.super(); })
      .method("accessibilityIdentifier", "object()", [](Call& c) -> Value { return c.self().safeValueForKey("name"); })
      .method("_accessibilityQVRVector3BoundingBoxPoints", "object()", [](Call& c) -> Value { return boundingBoxPoints(c.self()); })
      // Each point from the node's coordinates into the scene's world (no
      // target node); a conversion that fails gives the zero vector.
      .method("_accessibilityConvertQVRVector3Points:toNode:", "object(object, object)", [](Call& c) -> Value {
        const Value node = c.self();
        const Value target = c.arg(1);
        std::vector<Value> converted;
        for (const Value& point : arrayItems(c.arg(0))) {
          // Declared anew for each point, so a failed conversion cannot repeat the previous
          // result. One output per input keeps the count and order of the corners.
          QVRVector3 v;
          AXPerformSafeBlock([&] { v = spatialgraph::QVRVector3Value(node.send("convertPosition:toNode:", point, target)); });
          converted.push_back(spatialgraph::valueWithQVRVector3(v));
        }
        return makeArray(std::move(converted));
      })
      .method("accessibilityFrame", "struct ZRRect()", [](Call& c) -> Value {
        const Value self = c.self();
        // A frame set explicitly on the node takes precedence over the projection.
        if (const Value userFrame = self.send("accessibilityUserDefinedFrame"); !userFrame.isNil())
          return userFrame.rectValue();
        const Value view = self.send("_accessibilityAncestorIsKindOf:", "QVRView");
        const Value corners = self.send("_accessibilityQVRVector3BoundingBoxPoints");
        const Value world = self.send("_accessibilityConvertQVRVector3Points:toNode:", corners, Value());
        const Value viewCategory = __VLAccessibilityCastAsSafeCategory("QVRViewAccessibility", view);
        const Value projected =
            viewCategory.isNil() ? Value() : viewCategory.send("accessibilityProjectQVRVector3Points:", world);
        // Empty when the node has no volume, since no corners means no projected points, and also
        // when no scene view is found among the ancestors. Both cases go on to the container's
        // frame.
        if (!arrayItems(projected).empty()) {
          const Value path = AXSafeClassFromString("VLBezierPath").send("accessibilityBezierPathWithQVRVector3Points:", projected);
          // The projected points become a path, the path moves into screen coordinates, and its
          // bounds give the upright rectangle around the node as seen on screen.
          return vl::VLAccessibilityConvertPathToScreenCoordinates(path, view).send("bounds").rectValue();
        }
        // The container is normally the parent node, which runs these same steps, so the search
        // climbs until some ancestor can give a frame. A node of zero volume inside a visible box
        // thus reports the box's frame.
        return self.send("accessibilityContainer").send("accessibilityFrame").rectValue();
      });
}

}  // namespace
