/*
 * Checks timers, host bundles, controls, custom actions and the locale of the simulated system UI.
 * Time is manual: the fixture's advance moves the clock and then runs the main queue, so timer
 * tests need no real waiting. Shared recorder objects, such as those for haptics and bundle
 * requests, hold what the simulated classes did, and the tests compare against them. The locale
 * test stands outside the fixture and brings its own runtime.
 */
#include "platform/viewloom/SystemUI.h"

#include "platform/axruntime/Bundle.h"
#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/HostBundles.h"
#include "platform/axruntime/Locale.h"
#include "platform/axruntime/MainQueue.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/Timer.h"
#include "platform/clock/Clock.h"
#include "platform/viewloom/Viewloom.h"

#include <gtest/gtest.h>

namespace {

using namespace ax;
using namespace vl;

class SystemUITest : public ::testing::Test {
 protected:
  void SetUp() override {
    vl::ensureRegistered();
    vl::registerSystemUIClasses(fRuntime.runtime());
  }
  // The clock must move before the queue runs, or work that falls due in this step would not be
  // seen as due. Seconds become whole nanoseconds, so 3.9 is 3,900,000,000.
  void advance(double seconds) {
    fClock.clock().advance(static_cast<uint64_t>(seconds * 1e9));
    MainQueue::shared().runDue();
  }
  // Declared before the runtime, so the manual clock is installed first and removed last, and the
  // runtime never outlives it.
  platform::clock::ScopedManualClock fClock;
  ScopedRuntime fRuntime;
};

TEST_F(SystemUITest, RepeatingTimerFiresEachIntervalUntilInvalidated) {
  int fired = 0;
  ClassBuilder("Target").method("tick", "void()", [&](Call&) -> Value {
    ++fired;
    return {};
  });
  Value target = make("Target");
  Value timer = AXSafeClassFromString("QNTimer").send("scheduledTimerWithTimeInterval:target:selector:userInfo:repeats:",
                                                      4.0, target, Value::selector("tick"), Value(), true);
  // 3.9 and then 0.1 land exactly on the 4 second interval: the timer fires on reaching it, not
  // before and without needing to pass it.
  advance(3.9);
  EXPECT_EQ(fired, 0);
  advance(0.1);
  EXPECT_EQ(fired, 1);
  advance(4.0);
  EXPECT_EQ(fired, 2);
  advance(4.0);
  EXPECT_EQ(fired, 3);
  timer.send("invalidate");
  EXPECT_FALSE(timer.send("isValid").boolValue());
  // Two whole intervals go by after invalidate, so a timer that was still scheduled would have
  // raised the count above 3.
  advance(8.0);
  EXPECT_EQ(fired, 3);
}

TEST_F(SystemUITest, OneShotTimerThatNobodyKeepsStillFiresOnce) {
  int fired = 0;
  ClassBuilder("Target").method("tick:", "void(object)", [&](Call& c) -> Value {
    // A selector that takes an argument receives the timer itself.
    EXPECT_TRUE(c.arg(0).isKindOfClass("QNTimer"));
    ++fired;
    return {};
  });
  // Neither the timer nor its target is kept in a variable, so scheduling alone has to keep both
  // alive until the timer fires.
  AXSafeClassFromString("QNTimer").send("scheduledTimerWithTimeInterval:target:selector:userInfo:repeats:", 5.0,
                                        make("Target"), Value::selector("tick:"), Value(), false);
  advance(5.0);
  // Ten more seconds cover two further intervals, which would expose a timer that repeats.
  advance(10.0);
  EXPECT_EQ(fired, 1);
}

TEST_F(SystemUITest, HostBundlesAreFoundByIdentifierAndAPluginlessOneLoadsNothing) {
  std::vector<std::string> heard;
  // The handler is registered before the framework is noted as loaded, and hears of it during
  // noteLoaded.
  AXBinaryMonitor::shared().addHandlerForFramework([&] { heard.push_back("Cardfold"); }, "Cardfold");
  Value host = HostBundles::shared().noteLoaded("Cardfold", "com.orvane.Cardfold");
  EXPECT_EQ(heard, std::vector<std::string>{"Cardfold"});
  EXPECT_TRUE(AXSafeClassFromString("QNBundle").send("bundleWithIdentifier:", "com.orvane.Cardfold").isEqual(host));
  EXPECT_TRUE(AXBundleWithIdentifier("com.orvane.Nothing").isNil());

  // The test relies on this directory holding no accessibility bundle for the host, so the
  // callback below is still called, but with nil.
  AXSystemSetAccessibilityBundlesDirectoryPath(::testing::TempDir());
  int callbacks = 0;
  AXSafeClassFromString("VLAccessibilityLoader")
      .send("loadAccessibilityBundleForBundle:didLoadCallback:", host, makeBlock([&](const Args& args) -> Value {
              EXPECT_TRUE(args.at(0).isNil());
              ++callbacks;
              return {};
            }));
  // A nil bundle counts as a request too and is recorded after the host's. It brings no callback,
  // so the count stays at one.
  loadAccessibilityBundleForBundle(Value());
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(HostBundles::shared().requests, (std::vector<std::string>{"com.orvane.Cardfold", ""}));
}

TEST_F(SystemUITest, ControlsAndDefaultsAnswerAsTheToolkitDoes) {
  Value indicator = makeView("VLActivityIndicatorView", {});
  indicator.send("startAnimating");
  EXPECT_TRUE(indicator.send("isAnimating").boolValue());
  indicator.send("stopAnimating");
  EXPECT_FALSE(indicator.send("isAnimating").boolValue());

  Value cell = makeView("VLTableViewCell", {});
  Value slider = makeView("VLSlider", {});
  // The slider goes into the content view, not straight into the cell, so the ancestor search has
  // to climb more than one level.
  addSubview(cell.send("contentView"), slider);
  EXPECT_TRUE(slider.send("_accessibilityAncestorIsKindOf:", AXSafeClassFromString("VLTableViewCell")).isEqual(cell));
  EXPECT_TRUE(slider.send("_accessibilityAncestorIsKindOf:", AXSafeClassFromString("VLWindow")).isNil());
  Value element = make("VLTableViewCellAccessibilityElement", "initWithAccessibilityContainer:", {cell});
  // These elements are not views, so the search climbs from container to container. The class may
  // be given by name, as here, or as a class object, as above.
  Value inner = make("VLAccessibilityElement", "initWithAccessibilityContainer:", {element});
  EXPECT_TRUE(inner.send("_accessibilityAncestorIsKindOf:", "VLTableViewCellAccessibilityElement").isEqual(element));

  cell.send("accessibilitySetIdentification:", "brightness");
  EXPECT_EQ(cell.send("accessibilityIdentification").stringOr(), "brightness");
  EXPECT_FALSE(cell.send("accessibilityElementIsFocused").boolValue());
  // Focus is what the shared state says for an assistive technology; the cell's own answer follows
  // it without being told.
  setFocusedElement(VLAccessibilityNotificationReadwellIdentifier, cell);
  EXPECT_TRUE(cell.send("accessibilityElementIsFocused").boolValue());

  Value text = makeView("VLTextView", {});
  EXPECT_EQ(text.send("accessibilityTraits").unsignedValue(), kAXTextEntryTrait | kAXTextAreaTrait);

  Value generator = make("VLImpactFeedbackGenerator", "initWithStyle:", {int64_t{0}});
  generator.send("impactOccurred");
  EXPECT_EQ(HapticEvents::shared().impacts, std::vector<int64_t>{0});

  Value keyboard = makeView("VLKeyboard", {});
  // Creating a keyboard view doesn't make it the active one; that takes the explicit call.
  EXPECT_TRUE(AXSafeClassFromString("VLKeyboard").send("activeKeyboard").isNil());
  setActiveKeyboard(keyboard);
  EXPECT_TRUE(AXSafeClassFromString("VLKeyboard").send("activeKeyboard").isEqual(keyboard));

}

TEST_F(SystemUITest, CustomActionsArePerformedByIdentifier) {
  Value view = makeView("VLView", {});
  int ran = 0;
  Value action = make("VLAccessibilityCustomAction", "initWithName:actionHandler:",
                      {"Move", makeBlock([&](const Args&) -> Value {
                         ++ran;
                         return true;
                       })});
  view.send("setAccessibilityCustomActions:", makeArray({action}));
  // The action was given a name and no separate identifier, so the lookup matches on the name.
  EXPECT_TRUE(view.send("_accessibilityPerformCustomActionWithIdentifier:", "Move").boolValue());
  // An unknown identifier answers false and runs no handler, which is why the count stays at one.
  EXPECT_FALSE(view.send("_accessibilityPerformCustomActionWithIdentifier:", "Other").boolValue());
  EXPECT_EQ(ran, 1);
}

}  // namespace

namespace {

// A plain TEST has no SetUp, so the runtime is created here, before the shared locale settings are
// touched.
TEST(CurrentLocaleTest, AnswersTheRuntimesLocale) {
  ax::ScopedRuntime runtime;
  ax::LocaleSettings::shared().locale = "de_CH";
  EXPECT_EQ(ax::AXSafeClassFromString("QNLocale").send("currentLocale").send("localeIdentifier").stringOr(), "de_CH");
}

}  // namespace
