// Colour names and comparison, and the toolkit's own strings.
#include "platform/viewloom/Viewloom.h"
#include "platform/viewloom/Internal.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/Storage.h"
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

Value colorWithHue(double hue, double saturation, double brightness, double alpha) {
  // Hexcone conversion; the given components are kept so that they read back unchanged.
  const double h6 = std::fmod(std::clamp(hue, 0.0, 1.0) * 6.0, 6.0);
  const double v = brightness, s = saturation;
  const double f = h6 - std::floor(h6);
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  double r = v, g = t, b = p;
  switch (static_cast<int>(h6)) {
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    case 5: r = v, g = p, b = q; break;
    default: break;
  }
  Value color = ax::AXSafeClassFromString("VLColor").send("colorWithRed:green:blue:alpha:", r, g, b, alpha);
  _accessibilitySetRetainedValue(color, ax::makeArray({hue, saturation, brightness}), "VLColorHSB");
  return color;
}

double colorLuminance(const Value& color) {
  Rgba c{};
  if (!components(color, &c)) return 0;
  return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

bool VLColorGetHueSaturationBrightnessAlpha(const Value& color, double* hue, double* saturation, double* brightness,
                                            double* alpha) {
  Rgba c{};
  if (!components(color, &c)) return false;
  double h = 0, s = 0, v = 0;
  const Value given = _accessibilityValueForKey(color, "VLColorHSB");
  if (const std::vector<Value> hsb = ax::arrayItems(given); hsb.size() == 3) {
    h = hsb[0].doubleValue();
    s = hsb[1].doubleValue();
    v = hsb[2].doubleValue();
  } else {
    const double maxc = std::max({c.r, c.g, c.b}), minc = std::min({c.r, c.g, c.b});
    const double chroma = maxc - minc;
    v = maxc;
    s = maxc > 0 ? chroma / maxc : 0;
    if (chroma > 0) {
      if (maxc == c.r) h = std::fmod((c.g - c.b) / chroma + 6.0, 6.0);
      else if (maxc == c.g) h = (c.b - c.r) / chroma + 2.0;
      else h = (c.r - c.g) / chroma + 4.0;
      h /= 6.0;
    }
  }
  if (hue) *hue = h;
  if (saturation) *saturation = s;
  if (brightness) *brightness = v;
  if (alpha) *alpha = c.a;
  return true;
}

Value accessibilityViewloomLocalizedString(const Value& key) {
  static const std::map<std::string, std::string, std::less<>> kStrings = {
      {"star.count.float", "%.1f stars"},
      {"popover.view.dimiss.region", "Dismiss pop-up"},
  };
  if (!key.isString()) return {};
  auto it = kStrings.find(*key.string());
  return it == kStrings.end() ? key : Value(it->second);
}

}  // namespace vl
