/*
 * Both factories go through the control-point one, so a named curve is an ordinary curve that also
 * carries its name.
 */
#include "platform/layerkit/Animation.h"

namespace zq {

std::shared_ptr<ZQMediaTimingFunction> ZQMediaTimingFunction::functionWithControlPoints(float c1x, float c1y, float c2x,
                                                                                        float c2y) {
  auto f = std::make_shared<ZQMediaTimingFunction>();
  f->fPoints = {c1x, c1y, c2x, c2y};
  return f;
}

std::shared_ptr<ZQMediaTimingFunction> ZQMediaTimingFunction::functionWithName(const std::string& name) {
  std::shared_ptr<ZQMediaTimingFunction> f;
  if (name == kZQMediaTimingFunctionDefault) {
    f = functionWithControlPoints(0.25f, 0.1f, 0.25f, 1.0f);
  } else if (name == kZQMediaTimingFunctionEaseInEaseOut) {
    f = functionWithControlPoints(0.42f, 0.0f, 0.58f, 1.0f);
  } else {
    // Unknown names land here as well, and the name is stored below regardless, so name() may
    // return one that matches no constant.
    f = functionWithControlPoints(0.0f, 0.0f, 1.0f, 1.0f);
  }
  f->fName = name;
  return f;
}

}  // namespace zq
