#include "accessibility/Sketchtap/Sketchtap.h"
#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Strings.h"
#include "platform/log/Log.h"
#include "platform/viewloom/Quickdeck.h"

#include <cmath>

namespace {

using namespace ax;

constexpr const char* kBundle = "com.orvane.Sketchtap.axbundle";

// Colours are the toolkit's; their luminance is pinned per colour so the
// thresholds can be hit exactly, and every read of it is counted.
class ColorNamingTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("VLColor").method("_luminance", "d", [this](Call& c) -> Value {
      ++fLuminanceReads;
      return _accessibilityValueForKey(c.self(), "testLuminance");
    });
    loadBundle("Sketchtap");
  }

  static Value color(double hue, double saturation, double luminance) {
    Value color = AXSafeClassFromString("VLColor").send("colorWithHue:saturation:brightness:alpha:", hue, saturation,
                                                         0.5, 1.0);
    _accessibilitySetRetainedValue(color, luminance, "testLuminance");
    return color;
  }

  std::string t(std::string_view key) { return text(kBundle, key); }
  std::string described(std::string lightness, std::string saturation, std::string hue) {
    return localizedStringWithFormat(t("color.format.lightness.saturation.hue"),
                                     {Value(lightness), Value(saturation), Value(hue)});
  }

  int fLuminanceReads = 0;
};

TEST_F(ColorNamingTest, DescriptionsFollowTheThresholdsInOrder) {
  const std::string gray = localizedStringWithFormat(t("color.format.lightness.hue"), {Value(""), Value(t("color.gray"))});
  struct Case {
    double h, s, l;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {0.5, 1.0, 0.995, t("color.white")},
      {0.5, 1.0, 0.005, t("color.black")},
      // 0.99 and 0.01 as floats are neither white nor black.
      {0.0, 0.0, double(0.99f), localizedStringWithFormat(t("color.format.lightness.hue"),
                                                          {Value(t("color.lightness.high")), Value(t("color.gray"))})},
      {0.0, 0.0, double(0.01f), localizedStringWithFormat(t("color.format.lightness.hue"),
                                                          {Value(t("color.lightness.low")), Value(t("color.gray"))})},
      {0.0, 0.0, 0.5, gray},
      {0.6, 0.04, 0.5, gray},
      {0.08, 0.5, 0.3, described(t("color.lightness.low"), "", t("color.brown"))},
      {0.08, 0.5, 0.5, described("", "", t("color.hue.orange"))},
      {0.08, 0.1, 0.42, described("", t("color.saturation.low"), t("color.brown"))},
      {0.08, 0.5, double(0.43f), described("", "", t("color.hue.orange"))},
      {0.08, 0.5, 0.43, described("", "", t("color.brown"))},
      {double(0.056f), 0.5, 0.3, described(t("color.lightness.low"), "", t("color.hue.orange"))},
      {0.056, 0.5, 0.3, described(t("color.lightness.low"), "", t("color.hue.red.orange"))},
      {0.6, 0.95, 0.6, described("", "", t("color.hue.cyan.blue"))},
      {0.6, 0.95, 0.75, described("", t("color.saturation.high"), t("color.hue.cyan.blue"))},
      {0.99, 0.5, 0.9, described(t("color.lightness.high"), "", t("color.hue.red"))},
      {1.0, 0.5, 0.5, described("", "", t("color.hue.red"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "h=" << c.h << " s=" << c.s << " l=" << c.l);
    EXPECT_EQ(color(c.h, c.s, c.l).send("axApproximateColorDescription").stringOr("<nil>"), c.expected);
  }
}

TEST_F(ColorNamingTest, HueBinsAndOutOfRangeHues) {
  const Value cls = AXSafeClassFromString("VLColor");
  const std::vector<std::pair<double, const char*>> bins = {
      {0.0, "color.hue.red"},           {0.027, "color.hue.red"},          {double(0.028f), "color.hue.red.orange"},
      {0.1, "color.hue.orange"},        {0.12, "color.hue.orange.yellow"}, {0.15, "color.hue.yellow"},
      {0.2, "color.hue.yellow.green"},  {0.3, "color.hue.green"},          {0.4, "color.hue.green.cyan"},
      {0.5, "color.hue.cyan"},          {0.58, "color.hue.cyan.blue"},     {0.65, "color.hue.blue"},
      {0.7, "color.hue.blue.magenta"},  {0.85, "color.hue.magenta"},       {0.9, "color.hue.magenta.pink"},
      {0.93, "color.hue.pink"},         {0.97, "color.hue.pink.red"},      {double(0.986f), "color.hue.red"},
      {1.0, "color.hue.red"},
  };
  for (const auto& [hue, key] : bins) {
    SCOPED_TRACE(hue);
    EXPECT_EQ(cls.send("axHueNameForValue:", hue).stringOr("<nil>"), t(key));
  }
  for (double hue : {1.01, -0.01, std::nan("")}) {
    SCOPED_TRACE(hue);
    platform::log::Capture capture;
    EXPECT_TRUE(cls.send("axHueNameForValue:", hue).isNil());
    EXPECT_TRUE(capture.contains("Hue value should be in range [0..1f], got "));
  }
}

TEST_F(ColorNamingTest, TheDescriptionIsCachedOnTheColourAndSpokenWithTheLuminanceNumber) {
  Value c = color(0.3, 0.5, 0.125);
  const std::string description = c.send("axApproximateColorDescription").stringOr();
  EXPECT_EQ(description, described(t("color.lightness.low"), "", t("color.hue.green")));
  EXPECT_EQ(c.send("_axCachedApproximateColorDescription").stringOr(), description);
  const int reads = fLuminanceReads;
  EXPECT_EQ(c.send("axApproximateColorDescription").stringOr(), description);
  EXPECT_EQ(fLuminanceReads, reads);
  // 12.5 rounds away from zero.
  EXPECT_EQ(c.send("axColorStringForSpeaking").stringOr(), description + " 13");
  EXPECT_EQ(color(0.3, 0.5, 1.0).send("axColorStringForSpeaking").stringOr(), t("color.white") + " 100");

  // Colours made from red, green and blue read their hue and saturation by conversion.
  Value blue = AXSafeClassFromString("VLColor").send("colorWithRed:green:blue:alpha:", 0.0, 0.0, 1.0, 1.0);
  EXPECT_DOUBLE_EQ(blue.send("axHue").doubleValue(), 4.0 / 6.0);
  EXPECT_DOUBLE_EQ(blue.send("axSaturation").doubleValue(), 1.0);
}

}  // namespace
