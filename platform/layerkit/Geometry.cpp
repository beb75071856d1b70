/*
 * Builds scale and rotation matrices and turns numeric variants into doubles.
 */
#include "platform/layerkit/Geometry.h"
#include "platform/layerkit/Value.h"

#include <cmath>

namespace zq {

Transform3D ZQTransform3DMakeScale(double sx, double sy, double sz) {
  Transform3D t;
  t.m[0][0] = sx;
  t.m[1][1] = sy;
  t.m[2][2] = sz;
  return t;
}

Transform3D ZQTransform3DMakeRotation(double angle, double x, double y, double z) {
  const double length = std::sqrt(x * x + y * y + z * z);
  // Normalizing by a zero or non-finite length could put NaN into the matrix.
  if (length == 0 || !std::isfinite(length)) return Transform3D{};
  x /= length;
  y /= length;
  z /= length;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double k = 1 - c;
  Transform3D t;
  // Each row is the image of one axis. A quarter turn about (0, 0, 1) has c = 0, s = 1, k = 1, so
  // this row becomes (0, 1, 0, 0): x lands on y.
  t.m[0] = {x * x * k + c, x * y * k + z * s, x * z * k - y * s, 0};
  t.m[1] = {y * x * k - z * s, y * y * k + c, y * z * k + x * s, 0};
  t.m[2] = {z * x * k + y * s, z * y * k - x * s, z * z * k + c, 0};
  t.m[3] = {0, 0, 0, 1};
  return t;
}

double toDouble(const Number& number) {
  return std::visit([](auto v) { return static_cast<double>(v); }, number);
}

double toDouble(const Value& value) {
  if (auto* d = std::get_if<double>(&value)) return *d;
  if (auto* f = std::get_if<float>(&value)) return *f;
  if (auto* i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
  if (auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
  // A value holding none of the types above counts as 0.
  return 0;
}

}  // namespace zq
