#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/NotificationCenter.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Quickdeck.h"

#include <cmath>
#include <numbers>

namespace {

using namespace ax;

constexpr const char* kBundle = "com.orvane.Sketchbubble.axbundle";
// Repeats the step of the wheel category, which is private to its file; if that step changes, this
// one must follow.
constexpr double kStep = std::numbers::pi / 30.0;

// The balloon provider's composer, colour picker and wheel; what reaches the
// host is recorded. The sketch-canvas plug-in is loaded too, for the colours.
class SketchbubbleTest : public testkit::PluginTest {
 protected:
  // The host classes have to exist before the bundles load, because loading runs the validations
  // against them and installs the categories on them.
  void SetUp() override {
    // Recording the call lets the deferral test see that the host's pending timer was stopped.
    ClassBuilder("QNTimer").method("invalidate", "void()", [this](Call&) -> Value {
      fHost.push_back("invalidate");
      return {};
    });
    ClassBuilder("HVVideoRecordButton", "VLButton");
    ClassBuilder("GestureInstructionView", "VLView");
    ClassBuilder("HVVideoController").property("videoDevice", "object").property("view", "object");
    ClassBuilder("CamCaptureDevice").property("position", "int64");
    ClassBuilder("NQFColorPicker").property("paletteCircles", "object").property("selectedCircle", "object");
    Runtime::current().defineProtocol("HVTranscriptDetailCanvasViewControllerPresentationDelegate").required = {
        "canvasViewController:requestsPresentationStyleExpanded:"};
    // The cancel button belongs to the superclass, as the plug-in's validations expect, with both
    // a variable and a method of the same name.
    ClassBuilder("NQFCanvasViewController", "VLViewController")
        .variable("_cancelButton", "VLButton")
        .method("_cancelButton", "object()", [](Call& c) -> Value { return c.selfObject()->variable("_cancelButton"); });
    ClassBuilder b("HVTranscriptDetailCanvasViewController", "NQFCanvasViewController");
    for (const char* variable : {"_videoOnButton", "_cameraFlipButton", "_sendButton", "_expandColorPickerButton",
                             "_expandToCameraButton", "_gestureInstructionButton"})
      b.variable(variable, "VLButton");
    b.variable("_videoRecordButton", "HVVideoRecordButton")
        .variable("_photoCaptureButton", "HVVideoRecordButton")
        .variable("_videoController", "HVVideoController")
        .variable("_gestureInstructionView", "GestureInstructionView")
        .variable("_showingCompositionControls", "bool")
        .variable("_expandToGestureInstructionView", "bool")
        .variable("_showCompositionControlsTimer", "QNTimer")
        .property("colorPicker", "object")
        .property("canvasView", "object")
        .property("_presentationDelegate", "object")
        .method("presentationDelegate", "object()", [](Call& c) -> Value { return c.self().send("_presentationDelegate"); });
    // These stand for the host's own implementations. Each records its selector, so fHost shows
    // whether and in what order the overrides called super.
    for (const char* selector : {"updateVideoUI", "_cameraFlipButtonTapped", "_startShowCompositionControlsTimer",
                                 "expandUI", "_expandColorPickerButtonTapped", "_sendButtonTapped"})
      b.method(selector, "void()", [this, selector](Call&) -> Value {
        fHost.push_back(selector);
        return {};
      });
    for (const char* selector : {"_setShowingGestureInstructionView:", "videoControllerDidStartPreview:",
                                 "videoControllerDidStopPreview:"})
      b.method(selector, selector[1] == 's' ? "void(bool)" : "void(object)", [](Call&) -> Value { return {}; });
    for (const char* selector : {"colorPicker:requestsPresentColorWheel:", "colorPicker:requestsDismissColorWheel:"})
      b.method(selector, "void(object, object)", [](Call&) -> Value { return {}; });
    // Records the requested style as text, so a collapse reads "expanded NO" and can be compared
    // in order with the selectors.
    ClassBuilder("Delegate").method("canvasViewController:requestsPresentationStyleExpanded:", "void(object, bool)",
                                    [this](Call& c) -> Value {
                                      fHost.push_back(std::string("expanded ") + (c.arg(1).boolValue() ? "YES" : "NO"));
                                      return {};
                                    });
    ClassBuilder("NQFColorWheel", "VLView")
        .property("pickerRotation", "double")
        .property("pickerCircle", "object")
        .property("colorWheelRadius", "double")
        .property("gradientWidth", "double")
        .method("updatePickerPositionForPoint:", "void(struct ZRPoint)", [this](Call& c) -> Value {
          // The reverse of the category's step: it turns a point back into an angle about the
          // centre of the bounds. A step of +kStep must therefore come back as a rotation larger
          // by kStep.
          const ZRPoint p = c.arg(0).pointValue();
          const ZRRect bounds = c.self().send("bounds").rectValue();
          const double rotation = std::atan2(p.y - bounds.size.height / 2, p.x - bounds.size.width / 2);
          c.self().send("setPickerRotation:", rotation);
          // The wheel colours the picker by its angle.
          c.self().send("pickerCircle").send("setBackgroundColor:", colorAt(rotation));
          return {};
        })
        .method("touchesBegan:withEvent:", "void(object, object)", [](Call&) -> Value { return {}; })
        .method("touchesEnded:withEvent:", "void(object, object)", [](Call&) -> Value { return {}; })
        .method("touchesCancelled:withEvent:", "void(object, object)", [](Call&) -> Value { return {}; });
    ClassBuilder("HVTranscriptColorWheel", "NQFColorWheel");
    ClassBuilder("VLView").property("backgroundColor", "object");
    ClassBuilder("GestureInstructionItemView", "VLView").variable("_titleLabel", "VLLabel").variable("_descriptionLabel", "VLLabel");
    ClassBuilder("HVHorizontalColorPicker", "VLView")
        .property("paletteCircles", "object")
        .method("setDimmed:excludeSelectedColor:animated:", "void(bool, bool, bool)", [](Call&) -> Value { return {}; });
    // The canvas plug-in is loaded first; the first test counts on its two passes coming before
    // the one of this plug-in.
    loadBundle("Sketchtap");
    loadBundle("Sketchbubble");
  }

  static Value colorAt(double rotation) {
    // Maps an angle to a hue from 0 up to 1. Adding 1.0 before the second fmod lifts negative
    // angles: -pi/2 gives -0.25, then 0.75, while pi/2 gives 1.25, then 0.25.
    double hue = std::fmod(rotation / (2 * std::numbers::pi) + 1.0, 1.0);
    return AXSafeClassFromString("VLColor").send("colorWithHue:saturation:brightness:alpha:", hue, 1.0, 1.0, 1.0);
  }
  // Expected texts are read from the bundle's own table, so a change of wording does not break the
  // tests.
  std::string t(std::string_view key) { return text(kBundle, key); }

  // Builds a composer with its buttons and canvas but without colour picker, video controller or
  // host timer. Tests that need one of those add it themselves.
  Value composer() {
    Value c = make("HVTranscriptDetailCanvasViewController");
    for (const char* variable : {"_videoOnButton", "_cameraFlipButton", "_sendButton", "_expandColorPickerButton",
                             "_expandToCameraButton", "_gestureInstructionButton", "_cancelButton"})
      c.object()->setVariable(variable, vl::makeView("VLButton", makeRect(0, 0, 44, 44)));
    c.object()->setVariable("_videoRecordButton", vl::makeView("HVVideoRecordButton", {}));
    c.object()->setVariable("_photoCaptureButton", vl::makeView("HVVideoRecordButton", {}));
    c.object()->setVariable("_gestureInstructionView", vl::makeView("GestureInstructionView", {}));
    c.send("setCanvasView:", vl::makeView("VLView", {}));
    return c;
  }
  Value wheel() {
    // The frame starts at 50, 50 but the bounds are 200 by 200, so the centre is 100, 100 in the
    // wheel's own coordinates. A step computed from the frame's origin would miss the expected
    // angles.
    Value w = make("HVTranscriptColorWheel", "initWithFrame:", {makeRect(50, 50, 200, 200)});
    Value circle = vl::makeView("VLView", makeRect(0, 0, 20, 20));
    // The circle must be a subview, because it sends its increments to its superview.
    vl::addSubview(w, circle);
    w.send("setPickerCircle:", circle);
    // Radius 100 and gradient width 20 put the picker's path at 100 - 20 * 0.5 = 90, the radius
    // the drag test uses.
    w.send("setColorWheelRadius:", 100.0);
    w.send("setGradientWidth:", 20.0);
    // Init has already sent this, but there was no circle then. Sending it again gives the circle
    // its identifier, without which it would behave as a plain view.
    w.send("_accessibilityLoadAccessibilityInformation");
    return w;
  }
  Value label(const Value& button) { return button.send("accessibilityLabel"); }
  // Reads the instance variable directly, so no accessor of the host is needed.
  Value variable(const Value& o, const char* name) { return o.object()->variable(name); }

  // What reached the host, in order of arrival. Tests clear it when they start a new phase.
  std::vector<std::string> fHost;
};

TEST_F(SketchbubbleTest, GlueInstallsSixCategoriesAndLeavesColourNamingToTheCanvasPlugIn) {
  // The canvas plug-in's pass, its pass for this framework (run as the bundle loads), then this one.
  ASSERT_EQ(manager().passes().size(), 3u);
  const auto& pass = manager().passes().back();
  EXPECT_EQ(pass.target, "AX Sketchbubble");
  // The comparison covers the order as well as the names, so reordering the glue's list fails
  // here.
  EXPECT_EQ(pass.installed,
            (std::vector<std::string>{"HVTranscriptDetailCanvasViewControllerAccessibility",
                                      "HVTranscriptColorWheelAccessibility", "ColorWheelPickerCircleViewAccessibility",
                                      "HVCompositionVLButtonAccessibility", "GestureInstructionItemViewAccessibility",
                                      "HVHorizontalColorPickerAccessibility"}));
  // Failures of other targets are tolerated; one of this plug-in fails the test and prints the
  // check that missed.
  for (const auto& failure : manager().failures()) EXPECT_NE(failure.target, "AX Sketchbubble") << failure.check;
  Value glue = AXSafeClassFromString("AXSketchbubbleSharedGlue");
  EXPECT_TRUE(glue.send("accessibilityBundles").isNil());
  // Loading has already initialised the glue once, so this call meets a used token and the count
  // stays at 3.
  glue.send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 3u) << "a second call sends nothing";
  // This plug-in does not install the colour wording itself; a non-empty answer shows that the
  // canvas plug-in supplies it.
  EXPECT_FALSE(AXSafeClassFromString("VLColor").send("colorWithRed:green:blue:alpha:", 1.0, 0.0, 0.0, 1.0)
                   .send("axColorStringForSpeaking")
                   .isEmptyString());
}

// Static labels are checked once after viewDidLoad; the camera texts are then checked for both
// known positions and an unknown one.
TEST_F(SketchbubbleTest, ButtonsAreLabelledAndTheCameraLabelsFollowTheCameraPosition) {
  Value c = composer();
  c.send("viewDidLoad");
  EXPECT_EQ(label(variable(c, "_videoOnButton")).stringOr(), t("video.on.button.label"));
  EXPECT_EQ(variable(c, "_cameraFlipButton").send("accessibilityHint").stringOr(), t("camera.chooser.button.hint"));
  EXPECT_EQ(label(variable(c, "_expandColorPickerButton")).stringOr(), t("expand.color.picker.button"));
  // The literal text is compared, not the constant, so a change to the exported identifier is
  // noticed.
  EXPECT_EQ(variable(c, "_expandColorPickerButton").send("accessibilityIdentifier").stringOr(),
            "HVCompositionExpandColorPickerButton");
  EXPECT_EQ(variable(c, "_expandToCameraButton").send("accessibilityIdentifier").stringOr(),
            "HVCompositionExpandToCameraButton");
  EXPECT_EQ(label(variable(c, "_cancelButton")).stringOr(), t("cancel.button"));
  EXPECT_EQ(label(variable(c, "_gestureInstructionButton")).stringOr(), t("gesture.instruction.button"));
  EXPECT_EQ(label(variable(c, "_sendButton")).stringOr(), t("send.button"));

  Value video = make("HVVideoController");
  Value device = make("CamCaptureDevice");
  video.send("setVideoDevice:", device);
  video.send("setView:", vl::makeView("VLView", {}));
  // Set after viewDidLoad on purpose: the camera texts are worked out when asked for, so a
  // controller that arrives later must still be used.
  c.object()->setVariable("_videoController", video);
  struct Case {
    int64_t position;
    std::string spoken;
  };
  // An empty text stands for a position without wording; the label and the speech must then
  // consist of their first part alone.
  for (const Case& k : std::vector<Case>{{2, t("camera.chooser.front.facing")},
                                         {1, t("camera.chooser.back.facing")},
                                         {0, ""}}) {
    SCOPED_TRACE(k.position);
    // Cleared per case, so the last speech and the last notification belong to this camera
    // position.
    events().clear();
    device.send("setPosition:", k.position);
    c.send("updateVideoUI");
    // Known positions are joined with a comma and a space, as in the label built by the category.
    const std::string flip = k.spoken.empty() ? t("camera.chooser.button.label")
                                              : t("camera.chooser.button.label") + ", " + k.spoken;
    EXPECT_EQ(label(variable(c, "_cameraFlipButton")).stringOr(), flip);
    EXPECT_EQ(label(variable(c, "_photoCaptureButton")).stringOr(), t("take.picture.button.label"));
    EXPECT_EQ(label(variable(c, "_videoRecordButton")).stringOr(), t("record.video.button.label"));
    c.send("videoControllerDidStartPreview:", video);
    EXPECT_EQ(events().speech.back(), k.spoken.empty() ? t("camera.activated") : t("camera.activated") + ", " + k.spoken);
    // The preview's view must not be an element, while the canvas is the target of the
    // notification checked below.
    EXPECT_FALSE(video.send("view").send("isAccessibilityElement").boolValue());
    ASSERT_FALSE(events().notifications.empty());
    EXPECT_TRUE(events().notifications.back().argument.isEqual(c.send("canvasView")));
  }
}

// Follows the canvas flag and the focus target through three flows: wheel, gesture instructions
// and palette.
TEST_F(SketchbubbleTest, FocusFollowsWheelInstructionsAndPaletteAndTheCanvasIsHiddenMeanwhile) {
  Value c = composer();
  Value canvas = c.send("canvasView");
  Value picker = make("NQFColorPicker");
  Value first = vl::makeView("VLView", {}), second = vl::makeView("VLView", {});
  picker.send("setPaletteCircles:", makeArray({first, second}));
  c.send("setColorPicker:", picker);
  // Reads the target of the latest notification. It needs at least one to have been posted, so it
  // is called after an action that moves the focus.
  auto focused = [&] { return events().notifications.back().argument; };

  Value w = wheel();
  c.send("colorPicker:requestsPresentColorWheel:", picker, w);
  EXPECT_FALSE(canvas.send("isAccessibilityElement").boolValue());
  EXPECT_TRUE(focused().isEqual(w));
  c.send("colorPicker:requestsDismissColorWheel:", picker, w);
  EXPECT_TRUE(canvas.send("isAccessibilityElement").boolValue());
  EXPECT_TRUE(focused().isEqual(canvas));

  c.send("_setShowingGestureInstructionView:", true);
  EXPECT_FALSE(canvas.send("isAccessibilityElement").boolValue());
  EXPECT_TRUE(focused().isEqual(variable(c, "_gestureInstructionView")));
  // Hiding is checked just for the canvas flag, since the override names no focus target in that
  // case.
  c.send("_setShowingGestureInstructionView:", false);
  EXPECT_TRUE(canvas.send("isAccessibilityElement").boolValue());

  c.send("_expandColorPickerButtonTapped");
  // No circle is selected yet, so the first of the palette is the fallback.
  EXPECT_TRUE(focused().isEqual(first));
  picker.send("setSelectedCircle:", second);
  c.send("_expandColorPickerButtonTapped");
  EXPECT_TRUE(focused().isEqual(second));
  // With neither a selection nor a palette, the notification is still posted and its argument is
  // nil.
  picker.send("setSelectedCircle:", Value());
  picker.send("setPaletteCircles:", makeArray());
  c.send("_expandColorPickerButtonTapped");
  EXPECT_TRUE(focused().isNil());
}

// Walks the expanded flag through its life: set by expandUI, cleared by escape or by sending.
TEST_F(SketchbubbleTest, EscapeCollapsesOnlyAnExpandedComposer) {
  Value c = composer();
  Value delegate = make("Delegate");
  c.send("set_presentationDelegate:", delegate);
  // A new composer has no flag, so the gesture is refused and the delegate is not asked, as the
  // empty record shows.
  EXPECT_FALSE(c.send("accessibilityPerformEscape").boolValue());
  EXPECT_TRUE(fHost.empty());

  c.send("expandUI");
  EXPECT_TRUE(c.send("accessibilityPerformEscape").boolValue());
  // The record proves the order: the host expanded first, and the escape then asked the delegate
  // for the collapsed style.
  EXPECT_EQ(fHost, (std::vector<std::string>{"expandUI", "expanded NO"}));
  EXPECT_FALSE(c.send("accessibilityPerformEscape").boolValue()) << "escape cleared the flag";

  c.send("expandUI");
  c.send("_sendButtonTapped");
  EXPECT_FALSE(c.send("accessibilityPerformEscape").boolValue()) << "sending cleared the flag";

  // The flag alone decides whether escape is handled, so the answer stays true without a delegate.
  c.send("set_presentationDelegate:", Value());
  c.send("expandUI");
  EXPECT_TRUE(c.send("accessibilityPerformEscape").boolValue()) << "a missing delegate completes";
}

// Covers the direct path first, then the deferred one, driven by focus notifications as in use.
TEST_F(SketchbubbleTest, TheHostsControlsTimerWaitsTwentySecondsWhileAnAssistiveTechnologyRuns) {
  Value c = composer();
  c.object()->setVariable("_showCompositionControlsTimer", make("QNTimer"));
  // No assistive technology is running, so the call reaches the host at once and nothing is
  // invalidated.
  c.send("_startShowCompositionControlsTimer");
  EXPECT_EQ(fHost, std::vector<std::string>{"_startShowCompositionControlsTimer"});

  // This state is shared and not part of the composer, so the test sets it back at its end to
  // leave later tests unaffected.
  vl::AssistiveState::shared().switchControlRunning = true;
  fHost.clear();
  Value picker = make("NQFColorPicker");
  Value circle = vl::makeView("VLView", {});
  picker.send("setPaletteCircles:", makeArray({circle}));
  c.send("setColorPicker:", picker);
  // Posts the notification the composer observes since init. A nil element is left out of the
  // dictionary, which is how an absent element looks to the observer.
  auto focus = [](const Value& focused, const Value& unfocused) {
    std::map<std::string, Value, std::less<>> info;
    if (!focused.isNil()) info["VLAccessibilityFocusedElementKey"] = focused;
    if (!unfocused.isNil()) info["VLAccessibilityUnfocusedElementKey"] = unfocused;
    QNNotificationCenter::defaultCenter().postNotificationName("VLAccessibilityElementFocusedNotification", Value(),
                                                               makeDictionary(info));
  };
  // The focused view is no palette circle, so neither an invalidation nor a start may follow.
  focus(vl::makeView("VLView", {}), Value());
  EXPECT_TRUE(fHost.empty()) << "focus elsewhere";
  focus(circle, Value());
  // Focus on a circle stops the host's timer, but the host's start is not recorded yet because the
  // wait has just begun.
  EXPECT_EQ(fHost, std::vector<std::string>{"invalidate"});
  advance(15);
  // Now the circle is the element that loses focus, which must restart the wait as well.
  focus(vl::makeView("VLView", {}), circle);
  // 34 s after the first request and 19 s after the second: the first wait would have ended at 20
  // s, so silence here shows it was cancelled.
  advance(19);
  EXPECT_EQ(fHost, (std::vector<std::string>{"invalidate", "invalidate"})) << "the wait restarted";
  // The twentieth second after the second request, when the host's start is due.
  advance(1);
  EXPECT_EQ(fHost.back(), "_startShowCompositionControlsTimer");
  vl::AssistiveState::shared().switchControlRunning = false;
}

// The first half steps the circle through the accessibility actions, the second drags it with
// touches; the speech differs between the two.
TEST_F(SketchbubbleTest, ThePickerCircleIsAdjustableAndSpeaksTheColourWhileDragged) {
  Value w = wheel();
  Value circle = w.send("pickerCircle");
  EXPECT_TRUE(circle.send("isAccessibilityElement").boolValue());
  EXPECT_TRUE(circle.send("accessibilityTraits").unsignedValue() & vl::VLAccessibilityTraitAdjustable);
  EXPECT_FALSE(circle.send("accessibilityPath").isNil());

  // Sets the angle without moving the circle, so the first step starts from a known 1.0.
  w.send("setPickerRotation:", 1.0);
  circle.send("accessibilityIncrement");
  // One step makes it about 1.1047. The tolerance absorbs the trip from angle to point and back.
  EXPECT_NEAR(w.send("pickerRotation").doubleValue(), 1.0 + kStep, 1e-9);
  EXPECT_EQ(circle.send("accessibilityValue").stringOr(),
            colorAt(1.0 + kStep).send("axColorStringForSpeaking").stringOr());
  circle.send("accessibilityDecrement");
  circle.send("accessibilityDecrement");
  // Two steps back from 1.0 + kStep end at 1.0 - kStep, about 0.8953, which is also where the drag
  // below begins.
  EXPECT_NEAR(w.send("pickerRotation").doubleValue(), 1.0 - kStep, 1e-9);
  EXPECT_TRUE(events().speech.empty()) << "steps speak nothing; the value is read instead";

  // A drag: the colour is spoken after each 6 degrees and when the finger lifts.
  w.send("touchesBegan:withEvent:", Value(), Value());
  // Gives a point on the circle of radius 90 about 100, 100, so the wheel's own angle comes out as
  // the one passed in.
  auto moveTo = [&](double rotation) {
    w.send("updatePickerPositionForPoint:", ZRPoint{100 + 90 * std::cos(rotation), 100 + 90 * std::sin(rotation)});
  };
  // Moved 0.05 from the start, under the step of about 0.1047, so nothing is spoken.
  moveTo(1.0 - kStep + 0.05);
  EXPECT_TRUE(events().speech.empty());
  // Now about 0.1147 from the start, which is past the step: one colour is spoken and 1.01 becomes
  // the new base.
  moveTo(1.0 + 0.01);
  EXPECT_EQ(events().speech.size(), 1u);
  // About 1.0942, which is 0.084 from the new base. Measured from the original start it would have
  // been past the step, so this shows that the base moved.
  moveTo(1.0 + kStep * 0.9);
  EXPECT_EQ(events().speech.size(), 1u);
  w.send("touchesEnded:withEvent:", Value(), Value());
  // Lifting the finger speaks once more although the last move was too small to do so.
  ASSERT_EQ(events().speech.size(), 2u);
  EXPECT_EQ(events().speech.back(), circle.send("accessibilityValue").stringOr());
  // The marker for no drag is back, so later steps are silent again.
  EXPECT_EQ(w.send("_accessibilityOriginalPickerRotation").doubleValue(), -1.0);

  // Views without the identifier keep the host's answers.
  Value plain = vl::makeView("VLView", {});
  // The category is installed on VLView itself, so a plain view shows that the fallback to super
  // works.
  EXPECT_FALSE(plain.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plain.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitNone);
}

// Covers the three small categories together: the expand buttons, the instruction item and the
// palette row.
TEST_F(SketchbubbleTest, ExpandButtonsInstructionsAndThePaletteRow) {
  Value c = composer();
  // Sent directly, without viewDidLoad, to put the identifiers on the buttons; the VLButton
  // category answers by them.
  c.send("_accessibilityLoadAccessibilityInformation");
  Value colorButton = variable(c, "_expandColorPickerButton");
  Value layer = make("QNObject");
  ClassBuilder("TestLayer").property("borderColor", "object");
  layer = make("TestLayer");
  layer.send("setBorderColor:", AXSafeClassFromString("VLColor").send("colorWithRed:green:blue:alpha:", 0.0, 0.0, 1.0, 1.0));
  // The button gets a layer property so that the category's path from layer to borderColor can be
  // followed with a simple test object.
  ClassBuilder("VLButton").property("layer", "object");
  colorButton.send("setLayer:", layer);
  EXPECT_EQ(colorButton.send("accessibilityValue").stringOr(), "blue");
  EXPECT_FALSE(colorButton.send("accessibilityPath").isNil());
  EXPECT_FALSE(variable(c, "_expandToCameraButton").send("accessibilityPath").isNil());
  // The send button carries neither identifier, so path and value come from the host, which has
  // none.
  EXPECT_TRUE(variable(c, "_sendButton").send("accessibilityPath").isNil());
  EXPECT_TRUE(variable(c, "_sendButton").send("accessibilityValue").isNil());

  Value item = vl::makeView("GestureInstructionItemView", {});
  // Plain labels without accessibility text of their own; their text is what the item's joined
  // label is made of.
  Value title = make("VLLabel"), description = make("VLLabel");
  title.send("setText:", "Tap");
  description.send("setText:", "Send a tap");
  item.object()->setVariable("_titleLabel", title);
  item.object()->setVariable("_descriptionLabel", description);
  EXPECT_TRUE(item.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(item.send("accessibilityLabel").stringOr(), "Tap, Send a tap");

  Value row = vl::makeView("HVHorizontalColorPicker", {});
  Value a = vl::makeView("VLView", {}), b = vl::makeView("VLView", {});
  row.send("setPaletteCircles:", makeArray({a, b}));
  EXPECT_TRUE(row.send("shouldGroupAccessibilityChildren").boolValue());
  EXPECT_EQ(row.send("accessibilityNavigationStyle").integerValue(), 2);
  // The second argument asks to leave the selected colour out, yet both circles are expected to be
  // hidden.
  row.send("setDimmed:excludeSelectedColor:animated:", true, true, false);
  EXPECT_FALSE(a.send("isAccessibilityElement").boolValue());
  EXPECT_FALSE(b.send("isAccessibilityElement").boolValue());
  // Undimming has to bring the circles back, so the flag is written in both directions.
  row.send("setDimmed:excludeSelectedColor:animated:", false, false, false);
  EXPECT_TRUE(a.send("isAccessibilityElement").boolValue());
}

}  // namespace
