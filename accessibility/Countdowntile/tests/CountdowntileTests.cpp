#include "accessibility/Togglery/tests/FakeQuickdeck.h"

namespace {

using namespace ax;
using namespace quickdeck_test;

// The clock app's countdown module in the control panel: the module class
// hands out the background controller with the header, its labels and the
// timer; the module's controller is a module button controller.
class CountdowntileTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    defineToolkitHost();
    ClassBuilder("VZYTTimer").property("state", "uint64");
    ClassBuilder("VZYTTimerBackgroundViewController", "VLViewController")
        .property("headerView", "VLView")
        .property("titleLabel", "VLLabel")
        .property("timeLabel", "VLLabel")
        .property("timer", "VZYTTimer")
        .method("viewDidLoad", "void()", [](Call& c) -> Value {
          Value header = vl::makeView("VLView", makeRect(0, 0, 300, 80));
          Value title = vl::makeView("VLLabel", makeRect(10, 10, 200, 20));
          Value time = vl::makeView("VLLabel", makeRect(10, 40, 120, 30));
          vl::addSubview(c.self().send("view"), header);
          vl::addSubview(header, title);
          vl::addSubview(header, time);
          c.self().send("setHeaderView:", header);
          c.self().send("setTitleLabel:", title);
          c.self().send("setTimeLabel:", time);
          return {};
        });
    ClassBuilder("VZYTCountdowntile").property("timerBackgroundViewController", "VZYTTimerBackgroundViewController");
    ClassBuilder("VZYTTimerViewController", "YTUIButtonModuleViewController")
        .property("sliderView", "YTUIContinuousSliderView")
        .weakProperty("delegate")
        .method("viewDidLoad", "void()", [](Call& c) -> Value {
          c.self().send("setSliderView:", vl::makeView("YTUIContinuousSliderView", makeRect(0, 0, 70, 150)));
          return {};
        });
    ClassBuilder("VZYTRoundButton", "VLControl").property("title", "object");
    loadBundle("Togglery");
    loadBundle("Countdowntile");

    fModule = make("VZYTCountdowntile");
    fBackground = make("VZYTTimerBackgroundViewController");
    fBackground.send("setTimer:", make("VZYTTimer"));
    fModule.send("setTimerBackgroundViewController:", fBackground);
    fBackground.send("view");
    fController = make("VZYTTimerViewController");
    fController.send("setDelegate:", fModule);
    fController.send("view");
  }

  Value fModule, fBackground, fController;
};

TEST_F(CountdowntileTest, HeaderReadsTitleAndRemainingTimeAsOneElement) {
  EXPECT_EQ(manager().passes().back().target, "Countdowntile (Quickdeck)");
  EXPECT_TRUE(manager().failures().empty()) << manager().failures()[0].check;
  Value header = fBackground.send("headerView");
  fBackground.send("titleLabel").send("setText:", "Timer");
  fBackground.send("timeLabel").send("setText:", "4:05");
  EXPECT_TRUE(header.send("isAccessibilityElement").boolValue());
  EXPECT_FALSE(fBackground.send("titleLabel").send("isAccessibilityElement").boolValue());
  EXPECT_FALSE(fBackground.send("timeLabel").send("isAccessibilityElement").boolValue());
  EXPECT_EQ(header.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitUpdatesFrequently);
  EXPECT_EQ(header.send("accessibilityLabel").stringOr(), "Timer");
  EXPECT_EQ(header.send("accessibilityValue").stringOr(), "4 minutes, 5 seconds");
  EXPECT_EQ(header.send("accessibilityFrame").rectValue(), makeRect(10, 10, 200, 60));

  // The header follows the labels live.
  fBackground.send("timeLabel").send("setText:", "1:00:59");
  EXPECT_EQ(header.send("accessibilityValue").stringOr(), "1 hour, 59 seconds");
  fBackground.send("titleLabel").send("setText:", "");
  EXPECT_TRUE(header.send("accessibilityLabel").isNil());
}

TEST_F(CountdowntileTest, ObjectsAlreadyLiveReloadTheirInformationAfterInstallation) {
  Value header = fBackground.send("headerView");
  fBackground.send("titleLabel").send("setText:", "Timer");
  header.send("_setAccessibilityLabelBlock:", Value());
  EXPECT_TRUE(header.send("accessibilityLabel").isNil());
  runMainQueue();
  EXPECT_EQ(header.send("accessibilityLabel").stringOr(), "Timer");
}

TEST_F(CountdowntileTest, SliderReadsTheTimeWhileIdleAndTheTitleOnceRunning) {
  fBackground.send("titleLabel").send("setText:", "Running");
  fBackground.send("timeLabel").send("setText:", "10:00");
  Value slider = fController.send("sliderView");
  for (uint64_t state : {0, 1, 2, 3}) {
    SCOPED_TRACE(state);
    fBackground.send("timer").send("setState:", state);
    EXPECT_EQ(slider.send("accessibilityValue").stringOr(), state < 2 ? "10:00" : "Running");
  }
  fBackground.send("setTimer:", Value());
  EXPECT_EQ(slider.send("accessibilityValue").stringOr(), "10:00") << "no timer reads as state 0";
}

TEST_F(CountdowntileTest, ModuleButtonReadsTheTimerLabelWhateverTheHostShows) {
  fController.send("setAccessibilityLabel:", "Countdown 5 min");
  Value button = moduleButton(fController);
  EXPECT_EQ(button.send("accessibilityLabel").stringOr(),
            PluginTest::text("com.orvane.Countdowntile.axbundle", "timer.button.label"));
  EXPECT_EQ(button.send("accessibilityIdentifier").stringOr(), "com.orvane.tickwell");

  Value start = vl::makeView("VZYTRoundButton", makeRect(0, 0, 60, 60));
  start.send("setTitle:", "Start");
  start.send("setEnabled:", false);
  EXPECT_TRUE(start.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(start.send("accessibilityLabel").stringOr(), "Start");
  EXPECT_EQ(start.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitButton);
}

}  // namespace
