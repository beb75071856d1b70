/*
 * Registers host classes whose methods do little more than append a tag to fHost, loads the
 * Inklayer bundle over them, and checks the accessibility answers, announcements and layout
 * changes that result. The signature pad tests run the same steps on two pad classes and move time
 * with advance() to reach the end of direct touch. Events and fHost gather over a test, so the pad
 * loops clear what they compare before going on to the next pad. The fHost checks show that the
 * host's own methods still run.
 */
#include "accessibility/Inklayer/tests/FakeAnnotationHost.h"

#include "platform/axruntime/DateFormatter.h"

namespace inktest {
namespace {

// The framework's drawing surfaces: two signature pads, the saved
// signature list and the sketch tool.
class CanvasTest : public InklayerTest {
 protected:
  // The base SetUp defines the shared annotation classes, and the ones below are registered before
  // loadBundle so that they exist when the plug-in loads.
  void SetUp() override {
    InklayerTest::SetUp();
    // Keeps the tag as a bare pointer, which is enough because the callers pass string literals.
    // The empty Value serves as the result of a void method.
    auto record = [this](const char* what) {
      return [this, what](Call&) -> Value {
        fHost.push_back(what);
        return {};
      };
    };
    ClassBuilder("RYInkSignatureView", "VLView")
        .protocol("JXCanvasViewDelegate")
        .method("canvasViewDidStartNewStroke:", "void(object)", record("stroke"))
        .method("canvasViewDrawingDidChange:", "void(object)", record("change"));
    ClassBuilder("RYSignatureView", "VLView")
        .method("touchesBegan:withEvent:", "void(object, object)", record("began"))
        .method("touchesMoved:withEvent:", "void(object, object)", record("moved"));
    ClassBuilder("RYSignature").property("creationDate", "object");
    ClassBuilder("RYSignatureTableViewCell", "VLTableViewCell").property("signature", "object");
    ClassBuilder("RYLegacyDoodleController").method("inputViewWillStartDrawing:", "void(object)", record("willDraw"));
    ClassBuilder("RYSmoothPathView", "VLView").method("terminateStroke", "void()", record("terminate"));
    ClassBuilder("RYCandidatePickerView_Lumaro", "VLView")
        .property("annotations", "object")
        .property("buttons", "object")
        .method("_createButtonsWithBlurStyle:", "void(int64)", record("create"))
        .method("_selectBackground:animated:", "void(object, bool)", record("select"));
    loadBundle("Inklayer");
  }

  // The pad's drawing-change host call.
  static void draw(const Value& pad) {
    // The two pads learn of drawing through different calls, so the class picks the one to send.
    // The fake methods ignore their arguments, so nil will do.
    if (pad.isKindOfClass("RYInkSignatureView")) pad.send("canvasViewDrawingDidChange:", Value());
    else pad.send("touchesMoved:withEvent:", Value(), Value());
  }
  static void beginStroke(const Value& pad) {
    if (pad.isKindOfClass("RYInkSignatureView")) pad.send("canvasViewDidStartNewStroke:", Value());
    else pad.send("touchesBegan:withEvent:", Value(), Value());
  }
  static std::string traits(const Value& pad) { return vl::traitNames(pad.send("accessibilityTraits").unsignedValue()); }
  // Counts only notifications whose argument is this pad, so a layout change posted for another
  // view doesn't raise the number.
  size_t layoutChanges(const Value& pad) {
    size_t n = 0;
    for (const auto& e : events().notifications)
      if (e.notification == vl::VLAccessibilityLayoutChangedNotification && e.argument == pad) ++n;
    return n;
  }
};

TEST_F(CanvasTest, SignaturePadsStayInDirectTouchUntilThreeSecondsAfterTheLastDrawingChange) {
  for (const char* cls : {"RYInkSignatureView", "RYSignatureView"}) {
    SCOPED_TRACE(cls);
    events().clear();
    Value pad = vl::makeView(cls, makeRect(0, 200, 320, 160));
    EXPECT_TRUE(pad.send("isAccessibilityElement").boolValue());
    EXPECT_EQ(pad.send("accessibilityLabel").stringOr(), t("signature.label"));
    EXPECT_EQ(pad.send("accessibilityHint").stringOr(), t("signature.hint"));
    EXPECT_EQ(pad.send("accessibilityActivationPoint").pointValue(), (ZRPoint{-1, -1}));
    EXPECT_EQ(traits(pad), "none");

    EXPECT_TRUE(pad.send("accessibilityActivate").boolValue());
    EXPECT_EQ(traits(pad), "allowsDirectInteraction");
    EXPECT_EQ(layoutChanges(pad), 1u);
    beginStroke(pad);
    // Each change restarts the three seconds. The last one comes at 10 s, so direct touch still
    // holds at 12.9 s and ends at 13.0 s.
    for (int second = 0; second < 10; ++second) {
      advance(1.0);
      draw(pad);
    }
    EXPECT_EQ(traits(pad), "allowsDirectInteraction");
    advance(2.9);
    EXPECT_EQ(traits(pad), "allowsDirectInteraction");
    advance(0.1);
    EXPECT_EQ(traits(pad), "none");
    EXPECT_EQ(layoutChanges(pad), 2u);
    EXPECT_EQ(announcements(), (std::vector<std::string>{t("signature.drawing.began"), t("signature.drawing.ended")}));

    // Activated and left alone: 3.0 s; a second activation starts the countdown again.
    events().clear();
    // With activations at 0 s and 2 s, the pad is still in direct touch at 4 s, past the first
    // countdown, and leaves it at 5 s. No stroke began, so the end is the one announcement.
    pad.send("accessibilityActivate");
    advance(2.0);
    pad.send("accessibilityActivate");
    advance(2.0);
    EXPECT_EQ(traits(pad), "allowsDirectInteraction");
    advance(1.0);
    EXPECT_EQ(traits(pad), "none");
    EXPECT_EQ(announcements(), std::vector<std::string>{t("signature.drawing.ended")});
    advance(10.0);
    EXPECT_EQ(announcements().size(), 1u);
  }
}

TEST_F(CanvasTest, DrawingOnAPadNeverActivatedAnnouncesStrokesButNoEnd) {
  for (const char* cls : {"RYInkSignatureView", "RYSignatureView"}) {
    SCOPED_TRACE(cls);
    events().clear();
    fHost.clear();
    Value pad = vl::makeView(cls, {});
    beginStroke(pad);
    draw(pad);
    beginStroke(pad);
    // Five seconds outlast the three second countdown, so an end announcement would have shown up
    // if drawing alone had started one.
    advance(5.0);
    EXPECT_EQ(announcements(), (std::vector<std::string>{t("signature.drawing.began"), t("signature.drawing.began")}));
    EXPECT_EQ(fHost.size(), 3u);
    EXPECT_TRUE(pad.send("_axDirectTouchTimer").isNil());
  }
}

TEST_F(CanvasTest, ASavedSignatureReadsItsOwnLabelOrItsCreationDate) {
  Value dated = make("RYSignature");
  // This is one day into 2001, which the check on the formatted text below confirms.
  dated.send("setCreationDate:", makeDate(86400.0));
  Value undated = make("RYSignature");
  Value wrongDate = make("RYSignature");
  wrongDate.send("setCreationDate:", "yesterday");
  struct Case {
    const char* name;
    Value signature;
    Value ownLabel;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"date", dated, Value(), tf("signature.date.created", {localizedStringFromDate(makeDate(86400.0), 3, 3)})},
      {"own label", dated, "Work", "Work"},
      {"own title", dated, Value(), "Home"},
      {"empty own label", dated, "", ""},
      {"no date", undated, Value(), "<nil>"},
      {"date of another class", wrongDate, Value(), "<nil>"},
      {"no signature", Value(), Value(), "<nil>"},
  };
  // The long date and time styles in the runtime's locale and time zone.
  EXPECT_NE(localizedStringFromDate(makeDate(86400.0), 3, 3).find("January 2, 2001 at 12:00:00"), std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value cell = make("RYSignatureTableViewCell", "initWithStyle:reuseIdentifier:", {0, "Signature"});
    cell.send("setSignature:", c.signature);
    // A nil ownLabel means the setter is not called at all, so the cell stays without a label of
    // its own.
    if (!c.ownLabel.isNil()) cell.send("setAccessibilityLabel:", c.ownLabel);
    // The string_view makes this compare text; two const char pointers would compare addresses.
    if (std::string_view(c.name) == "own title") cell.send("textLabel").send("setText:", "Home");
    EXPECT_TRUE(cell.send("isAccessibilityElement").boolValue());
    // The label stays generic in all cases; what the cell was given as its own label or title
    // shows up as the value.
    EXPECT_EQ(cell.send("accessibilityLabel").stringOr(), t("signature.label"));
    EXPECT_EQ(cell.send("accessibilityValue").stringOr("<nil>"), c.value);
  }
}

TEST_F(CanvasTest, TheSketchToolAnnouncesStrokesAndLabelsItsSuggestions) {
  make("RYLegacyDoodleController").send("inputViewWillStartDrawing:", Value());
  vl::makeView("RYSmoothPathView", {}).send("terminateStroke");
  EXPECT_EQ(announcements(), (std::vector<std::string>{t("sketch.drawing.began"), t("sketch.drawing.ended")}));

  Value picker = vl::makeView("RYCandidatePickerView_Lumaro", {});
  std::vector<Value> buttons;
  for (const char* title : {"one", "two", "three"}) {
    Value b = vl::makeView("VLButton", {});
    b.send("setTitle:forState:", title, 0);
    buttons.push_back(b);
  }
  Value circle = make("RYAnnotation");
  circle.send("setDisplayName:", "Circle");
  Value star = make("RYAnnotation");
  star.send("setDisplayName:", "Star");
  // Two annotations face three buttons, paired by position, so the third button keeps its own
  // title.
  picker.send("setAnnotations:", makeArray({circle, star}));
  picker.send("setButtons:", makeArray(buttons));
  // The buttons join the view tree only afterwards, so the labels have to come from the two arrays
  // and not from subviews.
  picker.send("_createButtonsWithBlurStyle:", int64_t{1});
  vl::addSubview(picker, buttons[0]);
  vl::addSubview(picker, buttons[1]);
  vl::addSubview(picker, buttons[2]);
  const std::string s = t("sketch.suggestion.label");
  EXPECT_EQ(testkit::dumpElementTree(picker),
            "VLButton \"" + s + "\" value=\"Circle\" traits=button frame={0, 0, 0, 0}\n"
            "VLButton \"" + s + "\" value=\"Star\" traits=button frame={0, 0, 0, 0}\n"
            "VLButton \"three\" traits=button frame={0, 0, 0, 0}\n");

  // Missing arrays label nothing.
  Value bare = vl::makeView("RYCandidatePickerView_Lumaro", {});
  bare.send("setButtons:", buttons[2]);
  bare.send("_createButtonsWithBlurStyle:", int64_t{1});
  EXPECT_EQ(buttons[2].send("accessibilityLabel").stringOr(), "three");

  Value background = vl::makeView("VLView", {});
  // Starting from selected and image shows that the traits are replaced by button, not added to.
  background.send("setAccessibilityTraits:", vl::VLAccessibilityTraitSelected | vl::VLAccessibilityTraitImage);
  picker.send("_selectBackground:animated:", background, true);
  EXPECT_EQ(background.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitButton);
  // The log covers the whole test in call order; create appears twice, once for picker and once
  // for bare.
  EXPECT_EQ(fHost, (std::vector<std::string>{"willDraw", "terminate", "create", "create", "select"}));
}

}  // namespace
}  // namespace inktest
