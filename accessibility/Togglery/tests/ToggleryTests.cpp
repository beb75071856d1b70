#include "accessibility/Togglery/tests/FakeQuickdeck.h"

#include "platform/log/Log.h"

namespace {

using namespace ax;
using namespace quickdeck_test;
using vl::VLAccessibilityTraitButton;
using vl::VLAccessibilityTraitHeader;
using vl::VLAccessibilityTraitNotEnabled;
using vl::VLAccessibilityTraitSelected;
using vl::VLAccessibilityTraitToggle;

class ToggleryTest : public testkit::PluginTest {
 protected:
  void load(const HostOptions& options = {}) {
    defineToolkitHost(options);
    loadBundle("Togglery");
  }
  std::string text(std::string_view key) { return PluginTest::text("com.orvane.Togglery.axbundle", key); }
};

TEST_F(ToggleryTest, GlueInstallsThirteenCategoriesOnceAndChecksTheSleepModuleWhenItLoads) {
  load();
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Togglery (Quickdeck)");
  EXPECT_EQ(manager().passes()[0].overrideProcessName, "Togglery (Quickdeck)");
  EXPECT_EQ(manager().passes()[0].installed.size(), 13u);
  EXPECT_EQ(manager().passes()[0].installed.front(), "YTUIButtonModuleViewControllerAccessibility");
  EXPECT_EQ(manager().passes()[0].installed.back(), "YTUIMenuModuleStackViewAccessibility");
  EXPECT_TRUE(manager().failures().empty()) << manager().failures()[0].check;
  AXSafeClassFromString("AXToggleryGlue").send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);

  ClassBuilder("SleepModeQuickdeckButton.SleepModeButtonViewController", "YTUIMenuModuleViewController");
  AXBinaryMonitor::shared().noteBinaryLoaded("SleepModeQuickdeckButton");
  ASSERT_EQ(manager().passes().size(), 2u);
  EXPECT_EQ(manager().passes()[1].target, "Togglery (SleepModule)");
  EXPECT_TRUE(manager().passes()[1].installed.empty());
  EXPECT_TRUE(manager().failures().empty());
}

TEST_F(ToggleryTest, ToggleModuleButtonReadsOneOrZeroAsAToggleAndExpandedAsAHeader) {
  load();
  Value module = make("QNObject");
  Value controller = make("YTUIToggleViewController");
  controller.send("setModule:", module);
  controller.send("view");
  controller.send("setAccessibilityLabel:", "Night Lamp");
  Value button = moduleButton(controller);

  button.send("setSelected:", true);
  EXPECT_EQ(button.send("accessibilityValue").stringOr(), "1");
  EXPECT_EQ(button.send("accessibilityTraits").unsignedValue(), VLAccessibilityTraitButton | VLAccessibilityTraitToggle);
  EXPECT_EQ(button.send("accessibilityLabel").stringOr(), "Night Lamp") << "the superclass's label hook";
  button.send("setSelected:", false);
  button.send("setEnabled:", false);
  EXPECT_EQ(button.send("accessibilityValue").stringOr(), "0");
  EXPECT_EQ(button.send("accessibilityTraits").unsignedValue(),
            VLAccessibilityTraitButton | VLAccessibilityTraitNotEnabled | VLAccessibilityTraitToggle);
  EXPECT_EQ(button.send("accessibilityFrame").rectValue(), makeRect(20, 100, 70, 70));
  EXPECT_TRUE(button.send("accessibilityIdentifier").isNil());

  controller.send("setExpanded:", true);
  EXPECT_EQ(button.send("accessibilityTraits").unsignedValue(), VLAccessibilityTraitHeader);
  EXPECT_TRUE(button.send("accessibilityValue").isNil());
  EXPECT_EQ(button.send("accessibilityLabel").stringOr(), "Night Lamp");

  // A plain module button is no toggle: no value, selected stays.
  Value plain = make("YTUIButtonModuleViewController");
  plain.send("view");
  moduleButton(plain).send("setSelected:", true);
  EXPECT_TRUE(moduleButton(plain).send("accessibilityValue").isNil());
  EXPECT_EQ(moduleButton(plain).send("accessibilityTraits").unsignedValue(),
            VLAccessibilityTraitButton | VLAccessibilityTraitSelected);
  EXPECT_TRUE(plain.send("_accessibilityQuickdeckElementToFocusAfterClose").isEqual(moduleButton(plain)));
}

TEST_F(ToggleryTest, ToggleForwardsHooksToItsModule) {
  load();
  ClassBuilder("FakeSleepModeModule")
      .method("_accessibilityQuickdeckButtonLabel", "object()", [](Call&) -> Value { return "Sleep Mode"; })
      .method("_accessibilityQuickdeckButtonIdentifier", "object()", [](Call&) -> Value { return "sleep-mode-button"; })
      .method("_accessibilityQuickdeckButtonHint", "object()", [](Call&) -> Value { return "Shows sleep modes"; })
      .method("_accessibilityQuickdeckButtonIsToggle", "bool()", [](Call&) -> Value { return false; });
  Value controller = make("YTUIToggleViewController");
  controller.send("setModule:", make("FakeSleepModeModule"));
  controller.send("view");
  Value button = moduleButton(controller);
  EXPECT_EQ(button.send("accessibilityLabel").stringOr(), "Sleep Mode");
  EXPECT_EQ(button.send("accessibilityIdentifier").stringOr(), "sleep-mode-button");
  EXPECT_EQ(button.send("accessibilityHint").stringOr(), "Shows sleep modes");
  EXPECT_TRUE(button.send("accessibilityValue").isNil()) << "the module says it is no toggle";
}

TEST_F(ToggleryTest, ToggleWithoutAnyLabelHookAnswersNilAndReportsOnce) {
  load({.toggleBase = "VLViewController"});
  platform::log::Capture capture;
  Value controller = make("YTUIToggleViewController");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(controller.send("_accessibilityQuickdeckButtonLabel").isNil());
  EXPECT_EQ(capture.count("_accessibilityQuickdeckButtonLabel should have been overridden on superclass"), 1u);
  EXPECT_TRUE(controller.send("_accessibilityQuickdeckButtonHint").isNil());
  EXPECT_EQ(capture.count("_accessibilityQuickdeckButtonHint should have been overridden on superclass"), 1u);
}

TEST_F(ToggleryTest, LabeledRoundButtonIsAToggleOnlyWhileItsLabelsAreHidden) {
  load();
  Value controller = make("YTUILabeledRoundButtonViewController");
  controller.send("view");
  controller.send("setTitle:", "Sleep Mode");
  controller.send("setSubtitle:", "Work");
  controller.send("viewWillAppear:", false);
  Value button = controller.send("button");
  button.send("setSelected:", true);

  controller.object()->setVariable("_labelsVisible", true);
  EXPECT_EQ(button.send("accessibilityLabel").stringOr(), "Sleep Mode");
  EXPECT_EQ(button.send("accessibilityValue").stringOr(), "Work");
  EXPECT_EQ(button.send("accessibilityTraits").unsignedValue(), VLAccessibilityTraitButton);
  EXPECT_TRUE(button.send("accessibilityHint").isNil());

  controller.object()->setVariable("_labelsVisible", false);
  EXPECT_EQ(button.send("accessibilityLabel").stringOr(), "Sleep Mode, Work");
  EXPECT_EQ(button.send("accessibilityValue").stringOr(), "1");
  EXPECT_EQ(button.send("accessibilityTraits").unsignedValue(), VLAccessibilityTraitButton | VLAccessibilityTraitToggle);
  EXPECT_EQ(button.send("accessibilityFrame").rectValue(), makeRect(205, 300, 70, 70));

  // Traits set on the button win over the blocks' rule.
  button.send("setAccessibilityTraits:", VLAccessibilityTraitHeader);
  EXPECT_EQ(button.send("accessibilityTraits").unsignedValue(), VLAccessibilityTraitHeader);

  // With its labels showing, the container answers for its button; the
  // labels are never elements.
  Value container = controller.send("buttonContainer");
  container.send("setLabelsVisible:", true);
  EXPECT_TRUE(container.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(container.send("accessibilityValue").stringOr(), "1");
  EXPECT_FALSE(container.send("titleLabel").send("isAccessibilityElement").boolValue());
  EXPECT_FALSE(container.send("subtitleLabel").send("isAccessibilityElement").boolValue());
}

TEST_F(ToggleryTest, RoundButtonIsAnElementOnlyAboveTenthAlpha) {
  load();
  struct Case {
    double alpha;
    bool element;
  };
  for (const Case& k : std::vector<Case>{{0.0, false}, {0.1, false}, {0.11, true}, {1.0, true}}) {
    SCOPED_TRACE(k.alpha);
    Value button = vl::makeView("YTUIRoundButton", makeRect(10, 10, 60, 80));
    button.send("setAlpha:", k.alpha);
    EXPECT_EQ(button.send("isAccessibilityElement").boolValue(), k.element);
  }
  Value button = vl::makeView("YTUIRoundButton", makeRect(10, 10, 60, 80));
  Value path = button.send("accessibilityPath");
  EXPECT_EQ(path.send("kind").stringOr(), "oval");
  EXPECT_EQ(path.send("bounds").rectValue(), makeRect(10, 10, 60, 60));
  EXPECT_TRUE(button.send("_accessibilityServesAsFirstElement").boolValue());
}

TEST_F(ToggleryTest, AppLauncherExpandsOnlyWithShortcutItems) {
  load();
  struct Case {
    bool supports;
    std::vector<Value> staticItems, dynamicItems;
    bool expands;
  };
  const std::vector<Case> cases = {
      {true, {}, {}, false},
      {true, {}, {Value("New Note")}, true},
      {true, {Value("Scan")}, {}, true},
      {false, {Value("Scan")}, {Value("New Note")}, false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Value app = make("LQFApplication");
    app.send("setStaticApplicationShortcutItems:", makeArray(cases[i].staticItems));
    app.send("setDynamicApplicationShortcutItems:", makeArray(cases[i].dynamicItems));
    Value module = make("YTUIAppLauncherModule");
    module.send("setDisplayName:", "Notes");
    module.send("setApplicationIdentifier:", "com.orvane.notes");
    module.send("setSupportsApplicationShortcuts:", cases[i].supports);
    module.object()->setVariable("_application", app);
    Value controller = menuModule("YTUIAppLauncherViewController", {});
    controller.send("setModule:", module);
    EXPECT_EQ(controller.send("_accessibilityQuickdeckShouldExpandContentModule").boolValue(), cases[i].expands);
    EXPECT_EQ(moduleButton(controller).send("accessibilityLabel").stringOr(), "Notes");
    EXPECT_EQ(moduleButton(controller).send("accessibilityIdentifier").stringOr(), "com.orvane.notes");
  }
}

TEST_F(ToggleryTest, MenuModuleLabelsAndTheExpandAction) {
  load();
  ClassBuilder("SleepModeQuickdeckButton.SleepModeButtonViewController", "YTUIMenuModuleViewController");
  ClassBuilder("FakeHearingModuleViewController", "YTUIMenuModuleViewController");
  Value sleep = menuModule("SleepModeQuickdeckButton.SleepModeButtonViewController", {});
  EXPECT_EQ(moduleButton(sleep).send("accessibilityLabel").stringOr(), "Sleep Mode");
  sleep.send("setTitle:", "Sleep");
  EXPECT_EQ(moduleButton(sleep).send("accessibilityLabel").stringOr(), "Sleep");
  EXPECT_EQ(moduleButton(sleep).send("accessibilityIdentifier").stringOr(), "Sleep");

  Value hearing = menuModule("FakeHearingModuleViewController", {});
  hearing.send("setAccessibilityLabel:", "Hearing");
  EXPECT_EQ(moduleButton(hearing).send("accessibilityLabel").stringOr(), "Hearing") << "the inherited label";
  EXPECT_TRUE(moduleButton(hearing).send("accessibilityHint").isNil());
  EXPECT_TRUE(arrayItems(moduleButton(hearing).send("accessibilityCustomActions")).empty());

  // A module that can expand offers the expand hint and an open action.
  hearing.send("setShouldBeginTransitionToExpandedContentModule:", true);
  EXPECT_EQ(moduleButton(hearing).send("accessibilityHint"), vl::VLAccessibilityQuickdeckModuleExpandPlatterHint());
  const auto actions = arrayItems(moduleButton(hearing).send("accessibilityCustomActions"));
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].send("name").stringOr(), vl::kVLQuickdeckOpenActionName);
  EXPECT_TRUE(hearing.send("_accessibilityQuickdeckMenuItemAtIndexIsValid:", 0).boolValue());

  // Expanded: no longer expandable; the frame takes in the title label.
  hearing.send("setExpanded:", true);
  EXPECT_FALSE(hearing.send("_accessibilityQuickdeckShouldExpandContentModule").boolValue());
  EXPECT_EQ(moduleButton(hearing).send("accessibilityFrame").rectValue(), makeRect(20, 60, 200, 110));
  EXPECT_FALSE(hearing.object()->variable("_titleLabel").send("isAccessibilityElement").boolValue());
}

TEST_F(ToggleryTest, MenuElementsFollowTheRowsAndHideWhatIsNoRow) {
  load();
  std::vector<Value> rows = {menuRow("Home", "Connected", true), menuRow("Office", ""), menuRow("Other", ""),
                             menuRow("Loading", "", false, true)};
  Value controller = menuModule("YTUIMenuModuleViewController", rows);
  Value stack = controller.object()->variable("_menuItemsContainer");
  const auto first = arrayItems(stack.send("accessibilityElements"));
  ASSERT_EQ(first.size(), 4u);
  for (int64_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(first[i].send("index").integerValue(), i);
    EXPECT_TRUE(first[i].send("accessibilityContainer").isEqual(controller));
  }
  EXPECT_EQ(first[0].send("accessibilityLabel").stringOr(), "Home");
  EXPECT_EQ(first[0].send("accessibilityValue").stringOr(), "Connected");
  EXPECT_EQ(first[0].send("accessibilityTraits").unsignedValue(), VLAccessibilityTraitButton | VLAccessibilityTraitSelected);
  EXPECT_TRUE(first[0].send("isAccessibilityElement").boolValue());
  EXPECT_FALSE(first[3].send("isAccessibilityElement").boolValue()) << "a placeholder row";
  rows[2].send("setHidden:", true);
  EXPECT_FALSE(first[2].send("isAccessibilityElement").boolValue()) << "a hidden row";
  EXPECT_EQ(rows[0].send("description").stringOr().find(" label:Home value:Connected]") != std::string::npos, true);

  stack.send("removeArrangedSubview:", rows[3]);
  stack.send("removeArrangedSubview:", rows[2]);
  const auto second = arrayItems(stack.send("accessibilityElements"));
  ASSERT_EQ(second.size(), 2u);
  EXPECT_TRUE(second[0].isEqual(first[0]) && second[1].isEqual(first[1])) << "kept, not rebuilt";
  EXPECT_TRUE(stack.send("shouldGroupAccessibilityChildren").boolValue());
  // The list is the controller's retained value "AXChildren", the same array each time.
  const Value stored = _accessibilityValueForKey(controller, "AXChildren");
  ASSERT_TRUE(stored.isKindOfClass("QNMutableArray"));
  EXPECT_TRUE(stored.isEqual(controller.send("_accessibilityModuleViewElements")));
  EXPECT_EQ(stored.object(), controller.send("_accessibilityModuleViewElements").object());

  // An element past the rows answers nothing.
  EXPECT_TRUE(first[3].send("accessibilityLabel").isNil());
  EXPECT_EQ(first[3].send("accessibilityFrame").rectValue(), ZRRect{});
}

TEST_F(ToggleryTest, SlidersStepWithinTheirRangeAndSendTheControlEventsEveryTime) {
  load();
  struct Case {
    float value;
    bool forward;
    float expected;
  };
  for (const Case& k : std::vector<Case>{{0.95f, true, 1.0f}, {1.0f, true, 1.0f}, {0.05f, false, 0.0f}, {0.5f, false, 0.4f}}) {
    SCOPED_TRACE(k.value);
    Value slider = vl::makeView("YTUIContinuousSliderView", makeRect(0, 0, 70, 150));
    slider.send("setValue:", k.value);
    slider.send(k.forward ? "accessibilityIncrement" : "accessibilityDecrement");
    EXPECT_NEAR(slider.send("value").doubleValue(), k.expected, 1e-6);
    EXPECT_EQ(sentEvents(slider), (std::vector<uint64_t>{65536, 4096, 262144}));
  }
  struct StepCase {
    uint64_t step;
    bool forward;
    uint64_t expected;
  };
  for (const StepCase& k : std::vector<StepCase>{{1, false, 1}, {4, true, 4}, {2, true, 3}, {2, false, 1}}) {
    SCOPED_TRACE(k.step);
    Value slider = vl::makeView("YTUISteppedSliderView", makeRect(0, 0, 70, 150));
    slider.send("setNumberOfSteps:", uint64_t{4});
    slider.send("setStep:", k.step);
    slider.send(k.forward ? "accessibilityIncrement" : "accessibilityDecrement");
    EXPECT_EQ(slider.send("step").unsignedValue(), k.expected);
    EXPECT_EQ(sentEvents(slider), (std::vector<uint64_t>{1, 4096, 64}));
    EXPECT_EQ(slider.send("accessibilityValue").stringOr(), "Step " + std::to_string(k.expected) + " of 4");
  }
  Value slider = vl::makeView("YTUIContinuousSliderView", makeRect(0, 0, 70, 150));
  slider.send("setValue:", 0.95f);
  EXPECT_EQ(slider.send("accessibilityValue").stringOr(), "95%");
  slider.send("setEnabled:", false);
  EXPECT_EQ(slider.send("accessibilityTraits").unsignedValue(),
            vl::VLAccessibilityTraitAdjustable | VLAccessibilityTraitNotEnabled);
  slider.send("setAlpha:", 0.1);
  EXPECT_FALSE(slider.send("isAccessibilityElement").boolValue());
}

TEST_F(ToggleryTest, DragAnnouncementsComeAtMostOncePerSecondPerSliderKind) {
  load();
  Value continuous = vl::makeView("YTUIContinuousSliderView", makeRect(0, 0, 70, 150));
  Value stepped = vl::makeView("YTUISteppedSliderView", makeRect(0, 0, 70, 150));
  stepped.send("setNumberOfSteps:", uint64_t{3});
  stepped.send("setStep:", uint64_t{2});
  continuous.send("setValue:", 0.5f);
  advance(10);
  auto drag = [](const Value& slider) { slider.send("_continueTrackingWithGestureRecognizer:", Value()); };
  auto announcements = [&] { return events().notifications.size(); };

  drag(continuous);
  EXPECT_EQ(announcements(), 1u);
  EXPECT_EQ(plainText(events().notifications[0].argument), "50%");
  drag(stepped);
  EXPECT_EQ(announcements(), 2u) << "the kinds do not delay each other";
  advance(1.0);
  drag(continuous);
  EXPECT_EQ(announcements(), 2u) << "exactly 1.0 s is not yet enough";
  advance(0.01);
  drag(continuous);
  EXPECT_EQ(announcements(), 3u);
  continuous.send("_endTrackingWithGestureRecognizer:", Value());
  EXPECT_EQ(announcements(), 4u) << "the end of a drag always announces";
  EXPECT_EQ(events().notifications[3].notification, vl::VLAccessibilityAnnouncementNotification);
}

TEST_F(ToggleryTest, ModuleButtonViewIsAPillElementWhileVisible) {
  load();
  Value controller = make("YTUIButtonModuleViewController");
  controller.send("view");
  Value button = moduleButton(controller);
  Value path = button.send("accessibilityPath");
  EXPECT_EQ(path.send("kind").stringOr(), "pill");
  EXPECT_EQ(path.send("cornerRadius").doubleValue(), 20.0);
  EXPECT_EQ(path.send("bounds").rectValue(), makeRect(20, 100, 70, 70));
  EXPECT_TRUE(button.send("isAccessibilityElement").boolValue());
  controller.send("view").send("setHidden:", true);
  EXPECT_FALSE(button.send("isAccessibilityElement").boolValue());
  button.send("setIsAccessibilityElement:", true);
  EXPECT_TRUE(button.send("isAccessibilityElement").boolValue()) << "an explicit flag wins";
}

}  // namespace
