#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Strings.h"
#include "platform/viewloom/SystemUI.h"

#include <cmath>
#include <numbers>

namespace {

using namespace ax;

constexpr const char* kBundle = "com.orvane.Printgate.axbundle";
// Two pills for each of the eight directions, so section i covers pills 2i and 2i + 1.
constexpr int kPills = 16;
constexpr double kPi = std::numbers::pi;

// The enrolment framework: a ring of 16 pills (state 2 while unfilled, 3 once
// filled), the face-scan controller with its instruction and enrolment view,
// the coaching screens and the fingerprint screens.
class PrintgateTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("DQUITamblorPillView", "VLView").property("state", "uint64");
    ClassBuilder("DQUITamblorPillContainerView", "VLView")
        .variable("_pillViews", "QNMutableArray")
        .variable("_numberOfVisiblePillViews", "int64")
        .property("state", "int32")
        .method("_indexForPillAtAngle:", "int64(double)", [](Call& c) -> Value {
          // Without visible pills the index is 0, which also avoids the remainder by zero at the
          // end.
          const int64_t n = c.selfObject()->variable("_numberOfVisiblePillViews").integerValue();
          if (n == 0) return int64_t{0};
          // The angle is brought into one turn before it is scaled: pi/4 gives pill 2, and -0.5
          // becomes about 5.78 and gives pill 14. The final remainder catches a product that
          // rounds up to n.
          double a = std::fmod(c.arg(0).doubleValue(), 2 * kPi);
          if (a < 0) a += 2 * kPi;
          return static_cast<int64_t>(std::floor(a / (2 * kPi) * static_cast<double>(n))) % n;
        })
        .method("fillPillsAroundAngle:", "bool(double)", [](Call& c) -> Value {
          const int64_t index = c.self().send("_indexForPillAtAngle:", c.arg(0)).integerValue();
          const auto pills = arrayItems(c.selfObject()->variable("_pillViews"));
          bool filled = false;
          // A fill covers the pill at the angle and the one after it, wrapping from 15 to 0. One
          // call at a direction's exact angle thus fills its whole section.
          for (int64_t i : {index, (index + 1) % kPills}) {
            const Value& pill = pills.at(static_cast<size_t>(i));
            // The old state is read before it is overwritten, so the result is true when at least
            // one of the two pills was still unfilled.
            filled |= pill.send("state").unsignedValue() == 2;
            pill.send("setState:", uint64_t{3});
          }
          return filled;
        })
        .method("animateToState:completion:", "void(int32, block)", [](Call& c) -> Value {
          // Only the state changes; the completion block is not called, and the tests pass nil for
          // it.
          c.self().send("setState:", c.arg(0));
          return {};
        });
    ClassBuilder("DQUITamblorEnrollController")
        .property("coachingController", "object")
        .property("enrollViewController", "object")
        .method("setCoachingHidden:animated:", "void(bool, bool)", [](Call&) -> Value { return {}; });
    ClassBuilder("DQUITamblorCoachingController").property("instructionView", "object");
    ClassBuilder("DQUITamblorInstructionView", "VLView").property("instructionLabel", "object").property("detailLabel", "object");
    ClassBuilder("DQUITamblorMovieLoopView", "VLView");
    ClassBuilder("DQUITamblorEnrollView", "VLView")
        .variable("_pillContainer", "DQUITamblorPillContainerView")
        .variable("_tutorialMovieView", "DQUITamblorMovieLoopView")
        .variable("_repositionPhoneLabel", "VLLabel")
        .variable("_state", "int32")
        .method("initWithFrame:", "object(struct ZRRect)", [](Call& c) -> Value {
          // The movie view and the label are created during initialization, because the category's
          // init configures the movie as soon as super returns.
          Value self = c.super();
          self.object()->setVariable("_tutorialMovieView", vl::makeView("DQUITamblorMovieLoopView", {}));
          self.object()->setVariable("_repositionPhoneLabel", vl::makeView("VLLabel", {}));
          return self;
        })
        .method("state", "int32()", [](Call& c) -> Value { return c.selfObject()->variable("_state"); })
        .method("_updateRaiseLowerGuidanceLabelIfNeededForPitch:", "void(double)", [](Call& c) -> Value {
          // A positive pitch asks to lower the device; zero and negative pitches ask to raise it.
          c.selfObject()->variable("_repositionPhoneLabel")
              .send("setText:", c.arg(0).doubleValue() > 0 ? "Lower your device" : "Raise your device");
          return {};
        });
    ClassBuilder("DQUITamblorEnrollViewController", "VLViewController")
        .variable("_instructionView", "DQUITamblorInstructionView")
        .variable("_enrollView", "DQUITamblorEnrollView")
        .variable("_state", "int32")
        .variable("_substate", "int32")
        .method("instructionView", "object()", [](Call& c) -> Value { return c.selfObject()->variable("_instructionView"); })
        .method("finalizeInstructionAnimation", "void()", [](Call&) -> Value { return {}; })
        .method("_setState:animated:completion:", "void(int32, bool, block)", [](Call& c) -> Value {
          // The variable changes inside the host method, so the category sees the old state before
          // super and the new one after it.
          c.selfObject()->setVariable("_state", c.arg(0).integerValue());
          return {};
        })
        .method("_setSubstate:animated:", "void(int32, bool)", [](Call& c) -> Value {
          // Same order as for the state, which lets the category recognize a repeated sub-state.
          c.selfObject()->setVariable("_substate", c.arg(0).integerValue());
          return {};
        });
    ClassBuilder("DQUITamblorCoachingDeviceView", "VLView").property("deviceView", "object");
    ClassBuilder("DQUICurvesView", "VLView").variable("_progress", "float");
    ClassBuilder("DQUIFingerprintEnrollViewController", "VLViewController")
        .variable("_farrowFirstEnrollView", "DQUICurvesView")
        .variable("_enrollmentPhaseTwo", "bool")
        .method("_startTutorial:", "void(bool)", [](Call&) -> Value { return {}; })
        .method("transitionToEnrollView:", "void(bool)", [](Call&) -> Value { return {}; })
        .method("_finishEnrollmentPhaseTwo", "void()", [](Call&) -> Value { return {}; });
    ClassBuilder("DQUIFingerPrintEnrollTutorialViewController", "VLViewController")
        .property("enrollTutorialImageView", "object")
        .property("continueButton", "object")
        .method("setEnrollViewState:", "void(uint64)", [](Call&) -> Value { return {}; });
    ClassBuilder("DQUIFingerPrintEnrollmentPhaseViewController", "VLViewController")
        .property("headerTitle", "object", "headerTitle");
    // Loading comes after all host classes are defined, so the validations find them and the
    // categories have classes to attach to.
    loadBundle("Printgate");
    // Ring progress, nudge timers and the state announcements depend on this flag; a test that
    // wants silence turns it off itself.
    vl::AssistiveState::shared().readwellRunning = true;
  }

  void TearDown() override {
    // The repeating nudge timer holds its ring, so the ring leaves its window to stop it before
    // the next test. Tests that never built the scan screen have no ring.
    if (!fRing.isNil()) {
      fRing.send("removeFromSuperview");
      fRing.send("didMoveToWindow");
    }
  }

  // This method hides the base class's method of the same name, so the call has to be qualified.
  std::string text(std::string_view key) { return PluginTest::text(kBundle, key); }
  std::string format(std::string_view key, const std::string& argument) {
    return localizedStringWithFormat(text(key), {Value(argument)});
  }
  // The fraction is narrowed to float just as the ring does it, so both sides format the same
  // number: 0.125 for one direction, 1.0 for all eight.
  std::string percent(double fraction) { return format("tamblor.progress.percent", AXFormatFloatWithPercentage(static_cast<float>(fraction), 0)); }
  // The names follow the order of the ring's direction table, so section 0 is right and 7 is down
  // right. The section must lie in that range.
  std::string look(int section) {
    static const char* kLook[] = {"right", "up.right", "up", "up.left", "left", "down.left", "down", "down.right"};
    return text(std::string("tamblor.direction.look.") + kLook[section]);
  }

  // The face-scan screen in a window, its ring with every pill unfilled.
  void makeScanScreen() {
    // The window is kept in the fixture and the ring is placed in it, because a ring outside a
    // window stops its nudges.
    fWindow = vl::makeView("VLWindow", makeRect(0, 0, 390, 844));
    fRing = vl::makeView("DQUITamblorPillContainerView", makeRect(45, 200, 300, 300));
    std::vector<Value> pills;
    for (int i = 0; i < kPills; ++i) {
      Value pill = vl::makeView("DQUITamblorPillView", {});
      // State 2 is what the category counts as unfilled, so the ring starts with all eight
      // directions open.
      pill.send("setState:", uint64_t{2});
      pills.push_back(pill);
    }
    fRing.object()->setVariable("_pillViews", makeMutableArray(pills));
    fRing.object()->setVariable("_numberOfVisiblePillViews", int64_t{kPills});
    vl::addSubview(fWindow, fRing);
    fRing.send("didMoveToWindow");

    // Label and detail carry different texts, so the spoken instruction shows whether both were
    // read and in which order.
    Value instruction = vl::makeView("DQUITamblorInstructionView", {});
    Value label = vl::makeView("VLLabel", {});
    label.send("setText:", "Move your head slowly");
    Value detail = vl::makeView("VLLabel", {});
    detail.send("setText:", "to complete the circle");
    instruction.send("setInstructionLabel:", label);
    instruction.send("setDetailLabel:", detail);
    Value enrollView = make("DQUITamblorEnrollView");
    enrollView.object()->setVariable("_pillContainer", fRing);
    // The fixture must hold the controller, as the ring refers to it only weakly; without
    // fController the nudges would find nil and stay silent.
    fController = hostObject("DQUITamblorEnrollViewController",
                             {{"_instructionView", instruction}, {"_enrollView", enrollView}});
    // Runs the category's loading step, which marks the instruction as a header and hands the
    // controller to the ring.
    fController.send("viewDidLoad");
  }

  // Writes the variables directly and so bypasses the wrapped setters: nothing is spoken or
  // scheduled by this call itself.
  void setControllerState(int state, int substate) {
    fController.object()->setVariable("_state", int64_t{state});
    fController.object()->setVariable("_substate", int64_t{substate});
  }

  // Returns the speech since the last call and empties the record, so each check sees only what is
  // new. Recorded notifications stay.
  std::vector<std::string> takeSpeech() {
    auto speech = events().speech;
    events().speech.clear();
    return speech;
  }

  Value fWindow, fRing, fController;
};

TEST_F(PrintgateTest, GlueStoresItselfFirstAndInstallsTheNineCategories) {
  // The message after << is evaluated only when the check fails, so the index is never applied to
  // an empty list.
  EXPECT_TRUE(manager().failures().empty()) << manager().failures()[0].check;
  // An assertion rather than an expectation, since the lines below index the first pass.
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Printgate AX Bundle");
  EXPECT_EQ(manager().passes()[0].overrideProcessName, "Printgate");
  EXPECT_EQ(manager().passes()[0].installed.size(), 9u);
  // A second initialization must find the stored glue instance and leave the count of validation
  // runs at one.
  AXSafeClassFromString("AXPrintgateGlue").send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);
}

TEST_F(PrintgateTest, RingNamesItsScanAndTheDirectionsLeft) {
  makeScanScreen();
  EXPECT_TRUE(fController.safeValueForKeyPath("_instructionView.instructionLabel").send("accessibilityTraits").unsignedValue() ==
              vl::VLAccessibilityTraitHeader);
  // One ring state with the expected element flag and label key; a null key stands for an empty
  // label.
  struct Case {
    int state;
    bool element;
    const char* label;
  };
  for (const Case& c : std::vector<Case>{{0, false, nullptr},
                                         {5, true, "tamblor.scan.first"},
                                         {6, true, "tamblor.scan.first"},
                                         {7, true, "tamblor.scan.second"},
                                         {8, true, "tamblor.scan.second"}}) {
    // Adds the state to any failure message, as all cases share the same checks.
    SCOPED_TRACE(c.state);
    fRing.send("setState:", int64_t{c.state});
    EXPECT_EQ(fRing.send("isAccessibilityElement").boolValue(), c.element);
    EXPECT_EQ(fRing.send("accessibilityLabel").stringOr(), c.label ? text(c.label) : "");
    // Completion follows the state even though every pill is still unfilled. In state 0 the ring
    // is no element, yet its value already names the first direction.
    const bool complete = c.state == 6 || c.state == 8;
    EXPECT_EQ(fRing.send("accessibilityValue").stringOr(), complete ? text("tamblor.scan.completed") : look(0));
  }
  // The loop leaves the ring in state 8, and the status still lists all eight directions: it
  // depends on the pills and not on the state. The inherited status adds nothing here, so the text
  // ends with the last direction.
  EXPECT_EQ(plainText(fRing.send("_accessibilityScrollStatus")),
            text("tamblor.direction.incomplete") + ", " + text("tamblor.direction.right") + ", " +
                text("tamblor.direction.up.right") + ", " + text("tamblor.direction.up") + ", " +
                text("tamblor.direction.up.left") + ", " + text("tamblor.direction.left") + ", " +
                text("tamblor.direction.down.left") + ", " + text("tamblor.direction.down") + ", " +
                text("tamblor.direction.down.right"));
}

TEST_F(PrintgateTest, ProgressIsSpokenOncePerNewEighthWithATapAndASound) {
  makeScanScreen();
  struct Fill {
    double angle;
    const char* spoken;  // nullptr: nothing
  };
  // The angles are chosen to visit every section once: 0.1 hits the pills that 0.0 already filled,
  // -0.5 fills pills 14 and 15, and the multiples of pi/4 fill one pair each. The digit is the
  // number of eighths expected afterwards.
  const std::vector<Fill> fills = {{0.0, "1"},       {0.1, nullptr},         {-0.5, "2"},  // below -pi/8: section 7
                                   {kPi / 4, "3"},   {kPi / 2, "4"},         {3 * kPi / 4, "5"},
                                   {kPi, "6"},       {5 * kPi / 4, "7"},     {3 * kPi / 2, "8"}};
  size_t taps = 0;
  for (const Fill& f : fills) {
    SCOPED_TRACE(f.angle);
    // Clears speech and notifications, so the count of one notification below belongs to this fill
    // alone.
    events().clear();
    fRing.send("fillPillsAroundAngle:", f.angle);
    if (!f.spoken) {
      EXPECT_TRUE(events().speech.empty());
      continue;
    }
    ++taps;
    // The fourth fill that speaks is expected as 4 times 0.125, so 50 percent.
    EXPECT_EQ(takeSpeech(), std::vector<std::string>{percent(std::stoi(f.spoken) * 0.125)});
    ASSERT_EQ(events().notifications.size(), 1u);
    EXPECT_EQ(events().notifications[0].notification, vl::VLAccessibilityAnnouncementNotification);
    EXPECT_EQ(events().notifications[0].argument.stringOr(), vl::kAXAnnouncementTypeProgressMadeSound);
  }
  // Replaces the two-character placeholder at the start of the format, which ties the expected
  // text to a full 100 percent.
  EXPECT_EQ(percent(1.0), text("tamblor.progress.percent").replace(0, 2, "100%"));
  // One impact of style 0 for each spoken eighth, so eight zeros; the silent fill at 0.1 adds
  // none.
  EXPECT_EQ(vl::HapticEvents::shared().impacts, std::vector<int64_t>(taps, 0));
  // All pills are filled and the ring is in neither completed state, so the value is nil instead
  // of another direction.
  EXPECT_TRUE(fRing.send("accessibilityValue").isNil());

  // Without the screen reader nothing is spoken.
  fRing.send("animateToState:completion:", int64_t{6}, Value());
  vl::AssistiveState::shared().readwellRunning = false;
  events().clear();
  fRing.send("fillPillsAroundAngle:", 0.0);
  EXPECT_TRUE(events().speech.empty());
}

TEST_F(PrintgateTest, NoVisiblePillsPutsEveryAngleInTheFirstSection) {
  makeScanScreen();
  // Zero visible pills make the section size zero, the case in which the ring must answer 0 rather
  // than divide.
  fRing.object()->setVariable("_numberOfVisiblePillViews", int64_t{0});
  for (double angle : {0.0, 1.0, 3.0, 5.5}) EXPECT_EQ(fRing.send("_axSectionForAngle:", angle).integerValue(), 0);
}

TEST_F(PrintgateTest, NudgesEveryFourSecondsAndAsksToRecentreFromTheFourth) {
  makeScanScreen();
  setControllerState(5, 0);
  // The nudge timer is started by this state change, so the first nudge is due 4.0 s from here.
  fRing.send("animateToState:completion:", int64_t{5}, Value());
  // Four ticks without progress: the count goes through 0, 1 and 2 with the plain text and reaches
  // 3 at the fourth.
  for (int i = 0; i < 4; ++i) advance(4.0);
  EXPECT_EQ(takeSpeech(), (std::vector<std::string>{look(0), look(0), look(0),
                                                     format("tamblor.direction.recenter", look(0))}));

  // Progress restarts the timer; the next direction starts a new count.
  advance(2.0);
  // This comes 2.0 s after the last tick. It fills the right-hand section, so "up right" becomes
  // the first unfilled direction and the timer starts over.
  fRing.send("fillPillsAroundAngle:", 0.0);
  takeSpeech();
  // Without the restart, the old timer would have fired 2.0 s into this wait.
  advance(3.9);
  EXPECT_TRUE(takeSpeech().empty());
  // Completes the 4.0 s since the fill. The plain text shows that the new direction did not
  // inherit the earlier count.
  advance(0.1);
  EXPECT_EQ(takeSpeech(), std::vector<std::string>{look(1)});

  // A positioning problem holds the nudges back; the timer keeps running.
  setControllerState(5, 1);
  // Two ticks pass here, and both are skipped because the sub-state is not 0.
  advance(8.0);
  EXPECT_TRUE(takeSpeech().empty());
  setControllerState(5, 0);
  // The next tick speaks again although nothing restarted the timer.
  advance(4.0);
  EXPECT_EQ(takeSpeech(), std::vector<std::string>{look(1)});

  // Leaving the window stops the nudges.
  fRing.send("removeFromSuperview");
  // The notice is sent by hand after the removal, as this is where the category stops the timer.
  fRing.send("didMoveToWindow");
  // Long enough for three ticks, had the timer survived.
  advance(12.0);
  EXPECT_TRUE(takeSpeech().empty());
}

TEST_F(PrintgateTest, FirstScanCompleteClearsProgressForTheSecond) {
  makeScanScreen();
  setControllerState(5, 0);
  fRing.send("animateToState:completion:", int64_t{5}, Value());
  // One direction is recorded as spoken, which gives the completion below something to clear.
  fRing.send("fillPillsAroundAngle:", 0.0);
  fRing.send("animateToState:completion:", int64_t{6}, Value());
  takeSpeech();
  // The controller still reports state 5 and directions remain unfilled, so the silence comes from
  // the stopped timer.
  advance(8.0);
  EXPECT_TRUE(takeSpeech().empty());  // the scan is complete: no nudges

  // The second scan: pills unfilled again, progress counts from one eighth.
  for (const Value& pill : arrayItems(fRing.safeValueForKey("_pillViews"))) pill.send("setState:", uint64_t{2});
  setControllerState(7, 0);
  fRing.send("animateToState:completion:", int64_t{7}, Value());
  EXPECT_EQ(fRing.send("accessibilityLabel").stringOr(), text("tamblor.scan.second"));
  fRing.send("fillPillsAroundAngle:", 0.0);
  // The same angle spoke in the first scan already. That it speaks again, and as one eighth, shows
  // that the spoken list was emptied.
  EXPECT_EQ(takeSpeech(), std::vector<std::string>{percent(0.125)});
  fRing.send("animateToState:completion:", int64_t{8}, Value());
  EXPECT_EQ(fRing.send("accessibilityValue").stringOr(), text("tamblor.scan.completed"));
  // Seven directions are still open and the controller is still in state 7, so again only the
  // stopped timer explains the silence.
  advance(8.0);
  EXPECT_TRUE(takeSpeech().empty());
}

TEST_F(PrintgateTest, StateChangesSpeakPositioningHelpAfterTheirDelays) {
  makeScanScreen();
  // Help after 3.0 s in state 3, only if the state holds.
  fController.send("_setState:animated:completion:", int64_t{3}, false, Value());
  // Stops just short of the delay, so the next 0.1 s pins the help to 3.0 s.
  advance(2.9);
  EXPECT_TRUE(takeSpeech().empty());
  advance(0.1);
  EXPECT_EQ(takeSpeech(), std::vector<std::string>{text("tamblor.positioning.help")});
  // Leaving state 3 and entering it again schedules a new block, due 3.0 s from here.
  fController.send("_setState:animated:completion:", int64_t{4}, false, Value());
  fController.send("_setState:animated:completion:", int64_t{3}, false, Value());
  advance(1.0);
  // The face is placed after 1.0 s, and the confirmation is spoken at once, without any delay.
  fController.send("_setState:animated:completion:", int64_t{5}, false, Value());
  EXPECT_EQ(takeSpeech(), std::vector<std::string>{text("tamblor.positioning.correct")});
  // Passes the moment when the pending block runs; it finds state 5 and says nothing.
  advance(5.0);
  EXPECT_TRUE(takeSpeech().empty());
  fController.send("_setState:animated:completion:", int64_t{5}, false, Value());
  EXPECT_TRUE(takeSpeech().empty());  // no change, nothing said

  // A positioning sub-state while scanning: the instruction again after
  // 0.2 s, help after 5.0 s only while a positioning problem remains.
  setControllerState(7, 0);
  // A change from 0 to 2 in state 7 sets off both the repeated instruction and the one-shot help
  // timer.
  fController.send("_setSubstate:animated:", int64_t{2}, true);
  advance(0.2);
  EXPECT_EQ(takeSpeech(), std::vector<std::string>{"Move your head slowly, to complete the circle"});
  // Adds up to 5.0 s since the change, with sub-state 2 still in place.
  advance(4.8);
  EXPECT_EQ(takeSpeech(), std::vector<std::string>{text("tamblor.positioning.help")});
  // Starts a help timer that will find the problem solved, since the next line returns to
  // sub-state 0 at once.
  fController.send("_setSubstate:animated:", int64_t{1}, true);
  fController.send("_setSubstate:animated:", int64_t{0}, true);
  advance(6.0);
  // Both changes repeat the instruction, also the one to 0. The help timer fires within these 6.0
  // s but finds no positioning problem.
  EXPECT_EQ(takeSpeech(), (std::vector<std::string>{"Move your head slowly, to complete the circle",
                                                     "Move your head slowly, to complete the circle"}));
  // Outside the scanning states the sub-state says nothing.
  setControllerState(3, 0);
  // The sub-state does change here, so the silence is due to state 3 not being a scanning state.
  fController.send("_setSubstate:animated:", int64_t{2}, true);
  advance(6.0);
  EXPECT_TRUE(takeSpeech().empty());
}

TEST_F(PrintgateTest, GuidanceMovieCoachingAndFingerprintScreens) {
  // Raise/lower guidance is announced when it changes while shown.
  Value enrollView = make("DQUITamblorEnrollView");
  Value movie = enrollView.safeValueForKey("_tutorialMovieView");
  EXPECT_TRUE(movie.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(movie.send("accessibilityLabel").stringOr(), text("tamblor.tutorial.movie.description"));
  // Guidance is announced only in state 4, so the variable is set before the first pitch update.
  enrollView.object()->setVariable("_state", int64_t{4});
  // The first update announces "Lower your device", the second repeats the text and is dropped,
  // the third announces "Raise your device".
  for (double pitch : {1.0, 1.0, -1.0}) enrollView.send("_updateRaiseLowerGuidanceLabelIfNeededForPitch:", pitch);
  enrollView.object()->setVariable("_state", int64_t{2});
  // In state 2 this announces nothing but makes the view forget its last text, which is why the
  // same sentence is expected once more below.
  enrollView.send("_updateRaiseLowerGuidanceLabelIfNeededForPitch:", -1.0);
  enrollView.object()->setVariable("_state", int64_t{4});
  enrollView.send("_updateRaiseLowerGuidanceLabelIfNeededForPitch:", -1.0);
  std::vector<std::string> announced;
  // Collects every notification so far, so the comparison also proves that no other one was
  // posted.
  for (const auto& n : events().notifications) announced.push_back(plainText(n.argument));
  EXPECT_EQ(announced, (std::vector<std::string>{"Lower your device", "Raise your device", "Raise your device"}));
  events().clear();

  // The coaching picture is framed by its device drawing.
  Value coaching = vl::makeView("DQUITamblorCoachingDeviceView", makeRect(0, 0, 300, 400));
  Value device = vl::makeView("VLView", makeRect(50, 60, 100, 200));
  vl::addSubview(coaching, device);
  coaching.send("setDeviceView:", device);
  EXPECT_EQ(testkit::dumpElementTree(coaching),
            "DQUITamblorCoachingDeviceView \"" + text("coaching.device.view.label") +
                "\" traits=image frame={50, 60, 100, 200}\n");

  // Showing coaching hides the enrolment screen and focuses coaching's
  // instruction; hiding it brings the enrolment instruction back.
  Value enrollInstruction = vl::makeView("DQUITamblorInstructionView", {});
  enrollInstruction.send("setInstructionLabel:", vl::makeView("VLLabel", {}));
  Value coachingInstruction = vl::makeView("DQUITamblorInstructionView", {});
  coachingInstruction.send("setInstructionLabel:", vl::makeView("VLLabel", {}));
  // This controller only needs its instruction view, since the test looks at its view and that
  // label.
  Value enrollController = hostObject("DQUITamblorEnrollViewController", {{"_instructionView", enrollInstruction}});
  Value coachingController = make("DQUITamblorCoachingController");
  coachingController.send("setInstructionView:", coachingInstruction);
  Value controller = make("DQUITamblorEnrollController");
  controller.send("setEnrollViewController:", enrollController);
  controller.send("setCoachingController:", coachingController);
  // The first argument is hidden, the second animated: coaching is being shown here.
  controller.send("setCoachingHidden:animated:", false, true);
  EXPECT_TRUE(enrollController.send("view").send("accessibilityElementsHidden").boolValue());
  controller.send("setCoachingHidden:animated:", true, true);
  EXPECT_FALSE(enrollController.send("view").send("accessibilityElementsHidden").boolValue());
  // One notification for each of the two calls, so their order matches the order of the calls.
  ASSERT_EQ(events().notifications.size(), 2u);
  EXPECT_TRUE(events().notifications[0].argument.isEqual(coachingInstruction.send("instructionLabel")));
  EXPECT_TRUE(events().notifications[1].argument.isEqual(enrollInstruction.send("instructionLabel")));
  events().clear();

  // Fingerprint screens.
  Value curves = vl::makeView("DQUICurvesView", {});
  // Expected as 0.4 formatted without decimals and placed in the status text.
  curves.object()->setVariable("_progress", 0.4);
  EXPECT_EQ(curves.send("accessibilityValue").stringOr(),
            format("fingerprint.status", AXFormatFloatWithPercentage(0.4f, 0)));
  EXPECT_EQ(curves.send("accessibilityLabel").stringOr(), text("fingerprint.image"));
  EXPECT_TRUE(curves.send("isAccessibilityElement").boolValue());
  // The flow reaches the curves view through its instance variable, and the phase flag decides
  // whether that view remains an element.
  Value flow = hostObject("DQUIFingerprintEnrollViewController",
                          {{"_farrowFirstEnrollView", curves}, {"_enrollmentPhaseTwo", true}});
  // With the phase-two flag set, starting the tutorial takes the curves view out of the
  // accessibility elements; with the flag cleared, the same call brings it back.
  flow.send("_startTutorial:", true);
  EXPECT_FALSE(curves.send("isAccessibilityElement").boolValue());
  flow.object()->setVariable("_enrollmentPhaseTwo", false);
  flow.send("_startTutorial:", true);
  EXPECT_TRUE(curves.send("isAccessibilityElement").boolValue());
  // A hidden view is no element, even though the tutorial has just enabled it.
  curves.send("setHidden:", true);
  EXPECT_FALSE(curves.send("isAccessibilityElement").boolValue());
  flow.send("transitionToEnrollView:", true);
  flow.send("_finishEnrollmentPhaseTwo");
  // Counts everything since the last clear, so the two tutorial starts and the two transitions
  // together post exactly two notifications.
  EXPECT_EQ(events().notifications.size(), 2u);
  events().clear();

  // One kind of device with the label keys expected before and after the switch to state 1. The
  // pad has the same label in both, the other device changes from left hand to right hand.
  struct Tutorial {
    bool pad;
    const char* first;
    const char* second;
  };
  for (const Tutorial& t : std::vector<Tutorial>{
           {false, "enroll.tutor.image.label.left.hand", "enroll.tutor.image.label.right.hand"},
           {true, "enroll.tutor.image.label.tavlo", "enroll.tutor.image.label.tavlo"}}) {
    SCOPED_TRACE(t.pad);
    // Set before the controller is created, so that all of its labels are chosen for this device.
    vl::AssistiveState::shared().devicePad = t.pad;
    Value tutorial = make("DQUIFingerPrintEnrollTutorialViewController");
    Value image = vl::makeView("VLImageView", {});
    tutorial.send("setEnrollTutorialImageView:", image);
    // Sent by hand after the image view is assigned, as the label can only be set on a view that
    // is already there.
    tutorial.send("_accessibilityLoadAccessibilityInformation");
    EXPECT_EQ(image.send("accessibilityLabel").stringOr(), text(t.first));
    // State 1 must update the label on its own, without loading the information again.
    tutorial.send("setEnrollViewState:", uint64_t{1});
    EXPECT_EQ(image.send("accessibilityLabel").stringOr(), text(t.second));
  }
  events().clear();

  Value phase = make("DQUIFingerPrintEnrollmentPhaseViewController");
  phase.send("setHeaderTitle:", "Adjust your grip");
  // Setting the title posts two notifications whose order matters: running speech is stopped
  // first, then the new title is announced. The other way round, the stop could cut off the title.
  ASSERT_EQ(events().notifications.size(), 2u);
  EXPECT_EQ(events().notifications[0].notification, vl::VLAccessibilityLayoutChangedNotification);
  EXPECT_EQ(events().notifications[0].argument.stringOr(), vl::kAXAnnouncementTypeStopSpeech);
  EXPECT_EQ(events().notifications[1].argument.stringOr(), "Adjust your grip");
}

}  // namespace
