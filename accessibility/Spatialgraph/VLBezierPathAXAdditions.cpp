// VLBezierPath(AXAdditions): the closed path through a list of boxed 3-D
// points, their x and y only. A plain category, present from bundle load.
// Main thread.
#include "accessibility/Spatialgraph/Spatialgraph.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerBezierPathAdditions) {
  PlainCategory("VLBezierPath").classMethod("accessibilityBezierPathWithQVRVector3Points:", "object(object)", [](Call& c) -> Value {
    Value path = c.self().send("bezierPath");
    const std::vector<Value> points = arrayItems(c.arg(0));
    for (size_t i = 0; i < points.size(); ++i) {
      const spatialgraph::QVRVector3 v = spatialgraph::QVRVector3Value(points[i]);
      path.send(i == 0 ? "moveToPoint:" : "addLineToPoint:", ZRPoint{v.x, v.y});
    }
    if (!points.empty()) path.send("closePath");
    return path;
  });
}

}  // namespace
