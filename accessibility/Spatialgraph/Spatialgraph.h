#pragma once

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Object.h"

#include <vector>

// Shared by the plug-in's categories. Main thread.
extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key);

namespace spatialgraph {

// A point of the 3-D scene framework: x, y and z as 32-bit floats. A
// QVRVector3 argument or answer of a message, and a boxed vector in a point
// list, is the array of its three numbers [x, y, z]; the framework's
// getBoundingBoxMin:max: writes two QVRVector3 through the addresses it is
// given (unsigned integers).
struct QVRVector3 {
  float x = 0;
  float y = 0;
  float z = 0;
};

inline ax::Value valueWithQVRVector3(const QVRVector3& v) {
  return ax::makeArray({ax::Value(v.x), ax::Value(v.y), ax::Value(v.z)});
}

// The vector of a boxed value; the zero vector for anything else.
inline QVRVector3 QVRVector3Value(const ax::Value& box) {
  const std::vector<ax::Value> items = ax::arrayItems(box);
  if (items.size() != 3 || !items[0].isNumber() || !items[1].isNumber() || !items[2].isNumber()) return {};
  return {items[0].floatValue(), items[1].floatValue(), items[2].floatValue()};
}

}  // namespace spatialgraph
