#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Strings.h"
#include "platform/log/Log.h"
#include "platform/axruntime/NotificationCenter.h"
#include "platform/viewloom/Quickdeck.h"

#include <cmath>
#include <dlfcn.h>
#include <filesystem>

namespace {

using namespace ax;

constexpr const char* kBundle = "com.orvane.Sketchtap.axbundle";

// The plug-in's exported waiting-flag functions, from the loaded bundle.
void* sketchtapModule() {
  const auto path = std::filesystem::path(AXSystemGetAccessibilityBundlesDirectoryPath()) / "Sketchtap.axbundle" /
                    "Sketchtap.so";
  return dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
}
bool waiting() {
  auto f = reinterpret_cast<bool (*)()>(dlsym(sketchtapModule(), "_axIsWaitingOnHVMessageStart"));
  return f && f();
}
void setWaiting(bool value) {
  auto f = reinterpret_cast<void (*)(bool)>(dlsym(sketchtapModule(), "_axSetIsWaitingOnHVMessageStart"));
  if (f) f(value);
}

// Colours are the toolkit's; their luminance is pinned per colour so the
// thresholds can be hit exactly, and every read of it is counted.
class ColorNamingTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("VLColor").method("_luminance", "double()", [this](Call& c) -> Value {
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

// The sketch-messaging framework: a canvas that records what reaches the
// host, message kinds and palette swatches.
class SketchtapTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("HVGLSketchView", "VLView");
    ClassBuilder("VLLabel");
    ClassBuilder("MediaInstructionView", "VLView").variable("_textLabel", "VLLabel");
    ClassBuilder("HVCanvasView", "VLView")
        .property("isComposing", "bool")
        .variable("_currentSketchView", "HVGLSketchView")
        .variable("_lastActivityTimestamp", "double")
        .method("_sketchInProgress", "bool()", [](Call&) -> Value { return false; })
        .method("sendCurrentMessage", "void()", [](Call&) -> Value { return {}; })
        .method("_setIsComposingMessageOfType:", "void(uint16)", [](Call& c) -> Value {
          c.self().send("setIsComposing:", true);
          return {};
        })
        .method("_endMessage:withSend:", "void(object, bool)", [this](Call& c) -> Value {
          fHost.push_back(std::string("end send=") + (c.arg(1).boolValue() ? "YES" : "NO") +
                          " touching=" + (c.self().send("_accessibilityIsDirectTouching").boolValue() ? "YES" : "NO"));
          return {};
        })
        .method("touchesBegan:withEvent:", "void(object, object)", [this](Call&) -> Value {
          fHost.push_back("began");
          return {};
        })
        .method("touchesEnded:withEvent:", "void(object, object)", [this](Call&) -> Value {
          fHost.push_back("ended");
          return {};
        })
        .method("_checkForIdle", "void()", [this](Call&) -> Value {
          fHost.push_back("idle check");
          return {};
        });
    ClassBuilder("HVMessage").property("color", "object");
    ClassBuilder("HVTapMessage", "HVMessage").method("displayInScene:", "void(object)", [this](Call& c) -> Value {
      fHost.push_back("tap in " + c.arg(0).stringOr());
      return {};
    });
    ClassBuilder("HVHeartbeatMessage", "HVMessage")
        .method("_displayInScene:useDuration:fastStart:", "void(object, bool, bool)", [this](Call& c) -> Value {
          fHost.push_back("heartbeat in " + c.arg(0).stringOr() + (c.arg(2).boolValue() ? " fast" : ""));
          return {};
        })
        .method("stopPlaying", "void()", [this](Call&) -> Value {
          fHost.push_back("stop");
          return {};
        });
    ClassBuilder("HVSketchMessage", "HVMessage")
        .property("strokes", "object")
        .property("colorsInMessage", "object")
        .property("_colorsInMessage", "object")
        .property("numberOfColors", "uint64")
        .property("hasMultipleColors", "bool");
    ClassBuilder("HVPaletteCircleView", "VLView").property("isSelected", "bool").property("backgroundColor", "object");
    loadBundle("Sketchtap");
  }

  std::string t(std::string_view key) { return text(kBundle, key); }
  static Value rgb(double r, double g, double b) {
    return AXSafeClassFromString("VLColor").send("colorWithRed:green:blue:alpha:", r, g, b, 1.0);
  }
  Value canvas() { return vl::makeView("HVCanvasView", makeRect(0, 0, 320, 400)); }
  std::vector<uint32_t> posted() {
    std::vector<uint32_t> out;
    for (const auto& n : events().notifications) out.push_back(n.notification);
    return out;
  }

  std::vector<std::string> fHost;
};

TEST_F(SketchtapTest, GlueInstallsSevenCategoriesAndChecksTheBalloonClassWhenItsFrameworkLoads) {
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "AX Sketchtap");
  EXPECT_EQ(manager().passes()[0].installed,
            (std::vector<std::string>{"HVCanvasViewAccessibility", "VLColorAccessibility_Scribblewave_Viewloom",
                                      "HVMessageAccessibility", "HVTapMessageAccessibility",
                                      "HVHeartbeatMessageAccessibility", "HVSketchMessageAccessibility",
                                      "HVPaletteCircleViewAccessibility"}));
  EXPECT_TRUE(manager().failures().empty()) << manager().failures()[0].check;
  Value glue = AXSafeClassFromString("AXSketchtapGlue");
  EXPECT_TRUE(glue.send("accessibilityBundles").isNil());
  glue.send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);

  AXBinaryMonitor::shared().noteBinaryLoaded("Sketchbubble");
  ASSERT_EQ(manager().passes().size(), 2u);
  EXPECT_TRUE(manager().passes()[1].installed.empty());
  ASSERT_EQ(manager().failures().size(), 1u) << "the balloon's class is missing from this host";
  EXPECT_NE(manager().failures()[0].check.find("GestureInstructionButton"), std::string::npos);
}

TEST_F(SketchtapTest, DirectTouchStartsOnActivationAndEndsThreeSecondsAfterTheLastTouch) {
  Value c = canvas();
  Value instruction = vl::makeView("MediaInstructionView", {});
  Value label = make("VLLabel");
  label.send("setText:", "Tap to send");
  instruction.object()->setVariable("_textLabel", label);
  vl::addSubview(c, vl::makeView("VLView", {}));
  vl::addSubview(c, instruction);

  EXPECT_EQ(c.send("accessibilityLabel").stringOr(),
            t("people.drawing.canvas") + ", " + t("people.drawing.canvas.hint"));
  EXPECT_EQ(c.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitStartsMediaSession);
  EXPECT_EQ(c.send("accessibilityHint").stringOr(), "Tap to send");
  EXPECT_TRUE(c.send("_accessibilityServesAsFirstElement").boolValue());

  EXPECT_TRUE(c.send("accessibilityActivate").boolValue());
  EXPECT_TRUE(c.send("accessibilityLabel").isNil());
  EXPECT_EQ(c.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitAllowsDirectInteraction);
  EXPECT_EQ(events().speech, (std::vector<std::string>{t("people.drawing.canvas.start.drawing")}));
  EXPECT_EQ(posted(), (std::vector<uint32_t>{vl::VLAccessibilityLayoutChangedNotification}));

  advance(2.0);
  c.send("touchesEnded:withEvent:", Value(), Value());
  advance(2.9);
  EXPECT_TRUE(c.send("_accessibilityIsDirectTouching").boolValue()) << "the touch end restarted the wait";
  advance(0.2);
  EXPECT_FALSE(c.send("_accessibilityIsDirectTouching").boolValue());
  EXPECT_EQ(events().speech.back(), t("people.drawing.canvas.stopped.drawing"));
  EXPECT_EQ(posted().size(), 2u);
  EXPECT_EQ(c.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitStartsMediaSession);

  // The balloon plug-in hides the canvas by the standard setter.
  c.send("setIsAccessibilityElement:", false);
  EXPECT_FALSE(c.send("isAccessibilityElement").boolValue());
  EXPECT_TRUE(c.send("accessibilityElementsHidden").boolValue());
}

TEST_F(SketchtapTest, ComposingAnnouncesTheKindOnceAndStopsTheIdleTimer) {
  struct Case {
    uint64_t type;
    std::string spoken;
  };
  for (const Case& k : std::vector<Case>{{0, t("tap.announcement")}, {1, t("doodle.announcement")},
                                         {2, t("heartbeat.announcement")}, {9, t("kiss.announcement")},
                                         {10, t("anger.announcement")}, {5, ""}}) {
    SCOPED_TRACE(k.type);
    events().clear();
    Value c = canvas();
    c.send("accessibilityActivate");
    c.send("_setIsComposingMessageOfType:", k.type);
    EXPECT_EQ(events().speech.back(), k.spoken);
    advance(10);
    EXPECT_TRUE(c.send("_accessibilityIsDirectTouching").boolValue()) << "no timer ends direct touch";
    EXPECT_FALSE(c.send("_accessibilityDisableDirectTouchTimer").isNil()) << "the stored timer stays";
    const size_t spoken = events().speech.size();
    c.send("_setIsComposingMessageOfType:", k.type);
    EXPECT_EQ(events().speech.size(), spoken) << "already composing";
  }
}

TEST_F(SketchtapTest, EndingAMessageEndsDirectTouchAndHoldsTheIdleCheckUntilATouchBegins) {
  vl::AssistiveState::shared().readwellRunning = true;
  for (bool send : {false, true}) {
    SCOPED_TRACE(send);
    events().clear();
    fHost.clear();
    Value c = canvas();
    c.send("accessibilityActivate");
    c.send("_endMessage:withSend:", make("HVMessage"), send);
    EXPECT_EQ(fHost, (std::vector<std::string>{std::string("end send=") + (send ? "YES" : "NO") + " touching=NO"}));
    EXPECT_EQ(events().speech.back(), send ? t("sent.announcement") : t("people.drawing.canvas.start.drawing"));
    EXPECT_EQ(posted().size(), 2u);
    EXPECT_TRUE(c.send("_accessibilityDisableDirectTouchTimer").isNil());
    EXPECT_TRUE(waiting());

    c.send("_checkForIdle");
    EXPECT_EQ(fHost.size(), 1u) << "skipped while waiting";
    c.send("touchesBegan:withEvent:", Value(), Value());
    EXPECT_FALSE(waiting());
    c.send("_checkForIdle");
    EXPECT_EQ(fHost.back(), "idle check");
  }
  setWaiting(true);
  vl::AssistiveState::shared().readwellRunning = false;
  fHost.clear();
  canvas().send("_checkForIdle");
  EXPECT_EQ(fHost, std::vector<std::string>{"idle check"}) << "without the screen reader the host always checks";
}

TEST_F(SketchtapTest, FocusMovesAmongTheDrawingControlsCountAsActivity) {
  Value c = canvas();
  auto focus = [](const Value& focused, const Value& unfocused) {
    std::map<std::string, Value, std::less<>> info;
    if (!focused.isNil()) info["VLAccessibilityFocusedElementKey"] = focused;
    if (!unfocused.isNil()) info["VLAccessibilityUnfocusedElementKey"] = unfocused;
    QNNotificationCenter::defaultCenter().postNotificationName("VLAccessibilityElementFocusedNotification", Value(),
                                                               makeDictionary(info));
  };
  Value picker = vl::makeView("VLView", {});
  picker.send("setAccessibilityIdentifier:", "ink.pulse.picker.circle.identifier");
  struct Case {
    const char* name;
    Value focused, unfocused;
    bool activity;
  };
  const std::vector<Case> cases = {
      {"unrelated view", vl::makeView("VLView", {}), Value(), false},
      {"palette circle focused", vl::makeView("HVPaletteCircleView", {}), Value(), true},
      {"canvas left", vl::makeView("VLView", {}), c, true},
      {"picker circle by identifier", picker, Value(), true},
      {"nothing", Value(), Value(), false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    c.object()->setVariable("_lastActivityTimestamp", 0.0);
    advance(1);
    focus(k.focused, k.unfocused);
    const double stamp = c.object()->variable("_lastActivityTimestamp").doubleValue();
    if (k.activity) EXPECT_DOUBLE_EQ(stamp, platform::clock::calendarSeconds());
    else EXPECT_EQ(stamp, 0.0);
  }
}

TEST_F(SketchtapTest, MessagesAreLabelledAndTapsAndHeartbeatsWaitForTheScreenReader) {
  Value red = rgb(1, 0, 0);
  Value tap = make("HVTapMessage");
  tap.send("setColor:", red);
  EXPECT_EQ(tap.send("accessibilityLabel").stringOr(),
            localizedStringWithFormat(t("tap.label"), {red.send("axColorStringForSpeaking")}));
  EXPECT_EQ(make("HVMessage").send("accessibilityLabel").stringOr(), t("unknown.message.label"));
  EXPECT_EQ(make("HVHeartbeatMessage").send("accessibilityLabel").stringOr(), t("heartbeat.label"));
  EXPECT_EQ(tap.send("_accessibilityMessageTypeString").stringOr(), t("tap"));

  tap.send("displayInScene:", "scene");
  EXPECT_EQ(fHost, std::vector<std::string>{"tap in scene"}) << "at once without the screen reader";
  EXPECT_FALSE(waiting());

  vl::AssistiveState::shared().readwellRunning = true;
  fHost.clear();
  tap.send("displayInScene:", "scene");
  Value heartbeat = make("HVHeartbeatMessage");
  heartbeat.send("_displayInScene:useDuration:fastStart:", "scene", true, true);
  EXPECT_EQ(posted(), std::vector<uint32_t>{1048});
  EXPECT_TRUE(fHost.empty());
  EXPECT_TRUE(waiting());
  tap = Value();
  heartbeat = Value();  // the held-back playback keeps its message
  advance(0.25);
  EXPECT_EQ(fHost, std::vector<std::string>{"tap in scene"});
  EXPECT_FALSE(waiting());
  advance(0.25);
  EXPECT_EQ(fHost, (std::vector<std::string>{"tap in scene", "heartbeat in scene fast"}));

  make("HVHeartbeatMessage").send("stopPlaying");
  EXPECT_EQ(fHost.back(), "stop");
  EXPECT_EQ(posted(), (std::vector<uint32_t>{1048, 1049}));
}

TEST_F(SketchtapTest, SketchLabelsCountStrokesPerColour) {
  Value red = rgb(1, 0, 0), blue = rgb(0, 0, 1);
  auto strokes = [](size_t n) {
    std::vector<Value> items;
    for (size_t i = 0; i < n; ++i) items.push_back(make("QNObject"));
    return makeArray(items);
  };
  auto count = [&](int64_t n, const Value& color) {
    return localizedStringWithFormat(t("stroke.color.description"), {n}) + ", " +
           color.send("axColorStringForSpeaking").stringOr();
  };
  Value one = make("HVSketchMessage");
  one.send("setColor:", red);
  one.send("setStrokes:", strokes(3));
  EXPECT_EQ(one.send("accessibilityLabel").stringOr(), localizedStringWithFormat(t("sketch.message"), {count(3, red)}));

  Value many = make("HVSketchMessage");
  many.send("setHasMultipleColors:", true);
  many.send("setNumberOfColors:", 2);
  many.send("set_colorsInMessage:", makeArray({red, rgb(1, 0, 0)}));
  many.send("setStrokes:", strokes(3));
  EXPECT_EQ(many.send("_accessibilityStrokeDescription").stringOr(), count(2, red)) << "equal colours share a count";
  many.send("set_colorsInMessage:", makeArray({red, blue}));
  EXPECT_EQ(many.send("_accessibilityStrokeDescription").stringOr(), count(1, red) + ", " + count(1, blue));
  many.send("setNumberOfColors:", 3);  // more colours claimed than there are: the read fails safely
  EXPECT_EQ(many.send("_accessibilityStrokeDescription").stringOr(), count(1, red) + ", " + count(1, blue));

  Value none = make("HVSketchMessage");
  none.send("setStrokes:", "not an array");
  EXPECT_TRUE(none.send("_accessibilityStrokeDescription").isNil());
  EXPECT_EQ(none.send("accessibilityLabel").stringOr(), localizedStringWithFormat(t("sketch.message"), {Value("")}));
}

TEST_F(SketchtapTest, PaletteCirclesAreButtonsNamedByTheirColour) {
  Value circle = vl::makeView("HVPaletteCircleView", makeRect(10, 20, 30, 30));
  circle.send("setBackgroundColor:", rgb(0, 0, 1));
  EXPECT_TRUE(circle.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(circle.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitButton);
  circle.send("setIsSelected:", true);
  EXPECT_EQ(circle.send("accessibilityTraits").unsignedValue(),
            vl::VLAccessibilityTraitButton | vl::VLAccessibilityTraitSelected);
  EXPECT_EQ(circle.send("accessibilityLabel").stringOr(), "blue");
  EXPECT_EQ(circle.send("accessibilityHint").stringOr(), t("pallete.circle.hint"));
  circle.send("setAccessibilityHint:", "Pick");
  EXPECT_EQ(circle.send("accessibilityHint").stringOr(), "Pick");
  EXPECT_EQ(circle.send("_accessibilityBounds").rectValue(), makeRect(7, 17, 36, 36));
  EXPECT_FALSE(circle.send("accessibilityPath").isNil());
}

}  // namespace
