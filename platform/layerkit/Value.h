#pragma once

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "platform/layerkit/Geometry.h"

// The values the layer library stores under key paths, in animations and in
// filter inputs. Numbers keep their kind (double, single precision, integer,
// boolean) because callers and tests distinguish them.
namespace zq {

struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color kClearColor{0, 0, 0, 0};

// Twenty single-precision numbers, row by row: each row gives one output
// channel (red, green, blue, alpha) from red, green, blue, alpha and a
// constant.
struct ColorMatrix {
  std::array<float, 20> m{};
  friend bool operator==(const ColorMatrix&, const ColorMatrix&) = default;
};

using Number = std::variant<double, float, int64_t, bool>;

// Three numbers, as the scale animations take them (x, y, z).
using NumberTriple = std::array<Number, 3>;

using Value = std::variant<std::monostate, double, float, int64_t, bool, Color, Point, Size, NumberTriple, ColorMatrix>;

// The value as a double when it holds a number of any kind; 0 otherwise.
double toDouble(const Value& value);
double toDouble(const Number& number);

// A colour value wrapped as its platform would box it.
inline Value valueWithZQColorMatrix(const ColorMatrix& matrix) { return Value(matrix); }

}  // namespace zq
