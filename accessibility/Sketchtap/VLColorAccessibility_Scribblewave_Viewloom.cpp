// Spoken colour names for every colour of the process: white, black, gray,
// brown or one of sixteen hue names, with lightness and saturation words, and
// a spoken form that adds the luminance as a number from 0 to 100. The
// thresholds are single-precision constants compared with the double
// components, each strictly. Main thread.
#include "accessibility/Sketchtap/ColorNaming.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/log/Log.h"
#include "platform/viewloom/Viewloom.h"

#include <cmath>
#include <cstdint>

namespace {

using namespace ax;
using colornaming::localized;

constexpr const char* kCachedDescriptionKey = "kAXCachedApproximateColorDescription";

// Upper bounds (exclusive) of the hue bins below 1.0; the last bin runs to 1.0 inclusive.
struct HueBin {
  float below;
  const char* key;
};
constexpr HueBin kHueBins[] = {
    {0.028f, "color.hue.red"},          {0.056f, "color.hue.red.orange"},    {0.111f, "color.hue.orange"},
    {0.129f, "color.hue.orange.yellow"}, {0.167f, "color.hue.yellow"},       {0.222f, "color.hue.yellow.green"},
    {0.389f, "color.hue.green"},        {0.469f, "color.hue.green.cyan"},    {0.540f, "color.hue.cyan"},
    {0.611f, "color.hue.cyan.blue"},    {0.667f, "color.hue.blue"},          {0.800f, "color.hue.blue.magenta"},
    {0.889f, "color.hue.magenta"},      {0.917f, "color.hue.magenta.pink"},  {0.958f, "color.hue.pink"},
    {0.986f, "color.hue.pink.red"},
};

Value hueName(double v) {
  if (!(v >= 0.0 && v <= 1.0)) {
    platform::log::handle("com.orvane.accessibility", "AXAssert")
        .fault("Hue value should be in range [0..1f], got %f", v);
    return {};
  }
  for (const HueBin& bin : kHueBins)
    if (v < bin.below) return localized(bin.key);
  return localized("color.hue.red");
}

// One component of the hue-saturation-brightness form, 0.0 when there is none.
double hsbComponent(const Value& color, bool wantHue) {
  double out = 0.0;
  vl::VLColorGetHueSaturationBrightnessAlpha(color, wantHue ? &out : nullptr, wantHue ? nullptr : &out, nullptr,
                                             nullptr);
  return out;
}

Value format(std::string_view key, const std::vector<Value>& arguments) {
  return Value(localizedStringWithFormat(plainText(localized(key)), arguments));
}

AX_PLUGIN_CLASSES(registerColorNaming) {
  SafeCategoryBuilder("VLColorAccessibility_Scribblewave_Viewloom", "VLColor")
      .method("axHue", "double()", [](Call& c) -> Value { return hsbComponent(c.self(), true); })
      .method("axSaturation", "double()", [](Call& c) -> Value { return hsbComponent(c.self(), false); })
      .method("axLuminance", "double()", [](Call& c) -> Value { return c.self().send("_luminance").doubleValue(); })
      .method("axLightnessModifier", "object()", [](Call& c) -> Value {
        const double l = c.self().send("axLuminance").doubleValue();
        if (l < 0.35f) return localized("color.lightness.low");
        if (l > 0.85f) return localized("color.lightness.high");
        return Value("");
      })
      .method("axSaturationModifier", "object()", [](Call& c) -> Value {
        const double s = c.self().send("axSaturation").doubleValue();
        if (s < 0.2f) return localized("color.saturation.low");
        if (s > 0.9f && c.self().send("axLuminance").doubleValue() > 0.7f) return localized("color.saturation.high");
        return Value("");
      })
      .method("axHueName", "object()", [](Call& c) -> Value {
        return Value(c.self().valueClass()).send("axHueNameForValue:", c.self().send("axHue"));
      })
      .classMethod("axHueNameForValue:", "object(double)", [](Call& c) -> Value { return hueName(c.arg(0).doubleValue()); })
      .method("axApproximateColorDescription", "object()", [](Call& c) -> Value {
        const Value self = c.self();
        if (Value cached = self.send("_axCachedApproximateColorDescription"); !cached.isNil()) return cached;
        const double h = self.send("axHue").doubleValue();
        const double s = self.send("axSaturation").doubleValue();
        const double l = self.send("axLuminance").doubleValue();
        Value description;
        if (l > 0.99f) {
          description = localized("color.white");
        } else if (l < 0.01f) {
          description = localized("color.black");
        } else if (s < 0.05f) {
          description = format("color.format.lightness.hue", {self.send("axLightnessModifier"), localized("color.gray")});
        } else {
          const bool brown = h > 0.056f && h < 0.111f && l < 0.43f;
          description = format("color.format.lightness.saturation.hue",
                               {self.send("axLightnessModifier"), self.send("axSaturationModifier"),
                                brown ? localized("color.brown") : self.send("axHueName")});
        }
        self.send("_axSetCachedApproximateColorDescription:", description);
        return description;
      })
      .method("axColorStringForSpeaking", "object()", [](Call& c) -> Value {
        const double l = c.self().send("axLuminance").doubleValue();
        const Value description = c.self().send("axApproximateColorDescription");
        const auto n = static_cast<uint64_t>(std::llround(l * 100.0));
        return Value(localizedStringWithFormat(
            "%@ %@", {description, Value(AXFormatInteger(static_cast<int64_t>(n)))}));
      })
      .method("_axCachedApproximateColorDescription", "object()",
              [](Call& c) -> Value { return _accessibilityValueForKey(c.self(), kCachedDescriptionKey); })
      .method("_axSetCachedApproximateColorDescription:", "void(object)", [](Call& c) -> Value {
        _accessibilitySetRetainedValue(c.self(), c.arg(0), kCachedDescriptionKey);
        return {};
      });
}

}  // namespace
