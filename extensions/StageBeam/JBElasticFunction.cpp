#include "extensions/StageBeam/JBElasticFunction.h"

extern "C" __attribute__((visibility("default"))) const double JBElasticFunctionTimestep = 0.001;

extern "C" __attribute__((visibility("default"))) double _JBMapValue(double value, double inMin, double inMax,
                                                                     double outMin, double outMax) {
  return (value - inMin) / (inMax - inMin) * (outMax - outMin) + outMin;
}

JBElasticFunction::JBElasticFunction() : _friction(8), _tension(200) {}

std::shared_ptr<JBElasticFunction> JBElasticFunction::functionWithTension(double tension, double friction,
                                                                         double initialValue) {
  auto f = std::make_shared<JBElasticFunction>();
  f->setTension(tension);
  f->setFriction(friction);
  f->_elastic = initialValue;
  f->_oldForce = initialValue;
  return f;
}

void JBElasticFunction::step() {
  const double dt = JBElasticFunctionTimestep;
  const double x = _elastic - ((_elastic - _currentValue) * _tension * dt) * dt;
  double damping = 1 - _friction * dt;
  if (!(damping > 0)) damping = 0;  // negative, or not a number
  const double v = damping * (x - _oldForce) / dt;
  _elastic = x + v * dt;
  _oldForce = x;
  _velocity = v;
}
