#pragma once

#include <memory>

// The length of one spring step, in seconds (0.001). Exported by the bundle.
extern "C" const double JBElasticFunctionTimestep;

// Maps value linearly from [inMin, inMax] onto [outMin, outMax], without
// clamping: (value - inMin) / (inMax - inMin) * (outMax - outMin) + outMin.
// Equal input bounds give a non-finite result. Exported by the bundle.
extern "C" double _JBMapValue(double value, double inMin, double inMax, double outMin, double outMax);

// A damped spring that makes its output follow a moving input, integrated in
// fixed steps of JBElasticFunctionTimestep (position-based: the last step's
// displacement carries over, damped by friction, and the tension pulls the
// output towards the input). It never steps by itself: its owner calls step
// once per step of elapsed time. No locking: one thread (the view's main
// thread) creates, feeds and steps it.
class JBElasticFunction {
 public:
  // Input, output, previous position and velocity 0; friction 8 per second,
  // tension 200 per second squared.
  JBElasticFunction();

  // A follower with the tension and friction given, whose output and
  // previous position are initialValue; its input stays 0 until set.
  static std::shared_ptr<JBElasticFunction> functionWithTension(double tension, double friction, double initialValue);

  double input() const { return _currentValue; }
  void setInput(double input) { _currentValue = input; }
  double output() const { return _elastic; }
  double velocity() const { return _velocity; }
  double friction() const { return _friction; }
  void setFriction(double friction) { _friction = friction; }
  double tension() const { return _tension; }
  void setTension(double tension) { _tension = tension; }

  // Advances the spring by one step. A friction of 1000 per second or more
  // (or one that makes the damping not a number) damps all momentum: the
  // step keeps only the restoring move and reports velocity 0.
  void step();

 private:
  double _currentValue = 0;  // the target
  double _elastic = 0;       // the current position
  double _oldForce = 0;      // the position before the last step's momentum term
  double _velocity = 0;      // units per second, from the last step
  double _friction = 0;
  double _tension = 0;
};
