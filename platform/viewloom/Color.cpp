// Colour names and comparison, and the toolkit's own strings.
#include "platform/viewloom/Viewloom.h"

#include "platform/axruntime/Strings.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace vl {

namespace {

struct Rgba {
  double r, g, b, a;
};

bool components(const Value& color, Rgba* out) {
  if (!color.isKindOfClass("VLColor")) return false;
  *out = {color.safeDoubleForKey("red"), color.safeDoubleForKey("green"), color.safeDoubleForKey("blue"),
          color.safeDoubleForKey("alpha")};
  return true;
}

}  // namespace

bool VLAccessibilityColorEqualToColor(const Value& a, const Value& b) {
  Rgba x{}, y{};
  if (!components(a, &x) || !components(b, &y)) return false;
  constexpr double kTolerance = 1.0 / 512.0;  // below one step of an 8-bit component
  return std::fabs(x.r - y.r) < kTolerance && std::fabs(x.g - y.g) < kTolerance &&
         std::fabs(x.b - y.b) < kTolerance && std::fabs(x.a - y.a) < kTolerance;
}

std::string AXColorStringForColor(const Value& color, int /*options*/) {
  Rgba c{};
  if (!components(color, &c)) return {};
  const double maxc = std::max({c.r, c.g, c.b}), minc = std::min({c.r, c.g, c.b});
  const double lightness = (maxc + minc) / 2;
  const double chroma = maxc - minc;
  if (chroma < 0.08) {
    if (lightness < 0.15) return "black";
    if (lightness > 0.9) return "white";
    return "gray";
  }
  double hue;
  if (maxc == c.r) hue = std::fmod((c.g - c.b) / chroma + 6.0, 6.0);
  else if (maxc == c.g) hue = (c.b - c.r) / chroma + 2.0;
  else hue = (c.r - c.g) / chroma + 4.0;
  hue *= 60.0;
  if (lightness < 0.35 && hue >= 15 && hue < 45) return "brown";
  static const std::pair<double, const char*> kHues[] = {{15, "red"},    {45, "orange"}, {70, "yellow"},
                                                         {160, "green"}, {200, "cyan"},  {255, "blue"},
                                                         {290, "purple"}, {340, "pink"}, {361, "red"}};
  for (const auto& [limit, name] : kHues)
    if (hue < limit) return name;
  return "red";
}

Value accessibilityViewloomLocalizedString(const Value& key) {
  static const std::map<std::string, std::string, std::less<>> kStrings = {
      {"star.count.float", "%.1f stars"},
  };
  if (!key.isString()) return {};
  auto it = kStrings.find(*key.string());
  return it == kStrings.end() ? key : Value(it->second);
}

}  // namespace vl
