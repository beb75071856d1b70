#pragma once

#include <array>

// Plain geometry of the layer library: points, sizes, rectangles (doubles)
// and 4x4 transforms in the row-vector convention (a point p is transformed
// as p * M, translation in the last row).
namespace zq {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  Point origin;
  Size size;
  friend bool operator==(const Rect&, const Rect&) = default;
};

inline Rect makeRect(double x, double y, double w, double h) { return Rect{{x, y}, {w, h}}; }

struct Transform3D {
  // m[row][column]
  std::array<std::array<double, 4>, 4> m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  friend bool operator==(const Transform3D&, const Transform3D&) = default;
};

inline constexpr Transform3D kTransform3DIdentity{};

Transform3D ZQTransform3DMakeScale(double sx, double sy, double sz);
// A rotation by angle radians about the axis (x, y, z); a zero axis gives the
// identity. Positive angles turn x towards y about (0, 0, 1).
Transform3D ZQTransform3DMakeRotation(double angle, double x, double y, double z);

}  // namespace zq
