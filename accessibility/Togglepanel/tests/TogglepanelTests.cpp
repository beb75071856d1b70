#include "accessibility/Togglery/tests/FakeQuickdeck.h"

namespace {

using namespace ax;
using namespace quickdeck_test;
using vl::VLAccessibilityScreenChangedNotification;

// The control panel's overlay, its module collection, module containers and
// their transitions, with the control-panel toolkit of FakeQuickdeck.h.
class TogglepanelTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    defineToolkitHost();
    ClassBuilder("_VLInteractiveHighlightContentView", "VLView");
    ClassBuilder("YTUIContentModuleContainerView", "VLView");
    ClassBuilder("YTUILayoutView", "VLView");
    ClassBuilder("YTUIScrollView", "VLScrollView");
    ClassBuilder("YTUIModuleCollectionView", "VLCollectionView");
    ClassBuilder("YTUIContentModuleContainerViewController", "VLViewController")
        .property("expanded", "bool", "isExpanded")
        .property("contentViewController", "VLViewController")
        .property("contentModule", "object")
        .property("moduleContentView", "VLView")
        .method("expandModule", "void()", [](Call& c) -> Value { return c.self().send("setExpanded:", true); })
        .method("dismissExpandedModuleAnimated:", "void(bool)",
                [](Call& c) -> Value { return c.self().send("setExpanded:", false); });
    ClassBuilder("YTUIModuleCollectionViewController", "VLViewController")
        .variable("_currentModules", "QNHashTable")
        .method("_populateModuleViewControllers", "void()", [](Call&) -> Value { return {}; });
    ClassBuilder("YTUIModularQuickdeckViewController", "VLViewController")
        .property("moduleCollectionViewController", "YTUIModuleCollectionViewController");
    ClassBuilder("YTUIModularQuickdeckOverlayViewController", "YTUIModularQuickdeckViewController")
        .property("presentationState", "uint64")
        .property("overlayScrollView", "YTUIScrollView")
        .property("overlayHeaderView", "VLView")
        .method("_reparentAndBecomeActive", "void()", [](Call&) -> Value { return {}; });
    ClassBuilder("YTUIContentModuleContainerTransition")
        .property("viewController", "object")
        .property("appearanceTransition", "bool", "isAppearanceTransition")
        .method("transitionDidEnd:", "void(bool)", [](Call&) -> Value { return {}; });
    ClassBuilder("YTUISensorActivityData").property("sensorType", "uint64").property("launchToSettings", "bool");
    ClassBuilder("YTUISensorStatusButton", "VLButton")
        .property("sensorActivityData", "YTUISensorActivityData")
        .property("descriptionLabel", "VLLabel");
    ClassBuilder("FakeLoadCounter").variable("_loads", types::kInt64).method(
        "_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
          c.selfObject()->setVariable("_loads", c.selfObject()->variable("_loads").integerValue() + 1);
          return {};
        });
    loadBundle("Togglery");
    loadBundle("Togglepanel");
  }

  std::string text(std::string_view key) { return PluginTest::text("com.orvane.Togglepanel.axbundle", key); }

  // A module container whose platter holds the content view and the content
  // controller's view.
  Value container(const Value& content) {
    fPlatter = vl::makeView("_VLInteractiveHighlightContentView", makeRect(0, 0, 300, 300));
    Value moduleContent = vl::makeView("VLView", makeRect(0, 0, 300, 300));
    vl::addSubview(fPlatter, moduleContent);
    Value c = make("YTUIContentModuleContainerViewController");
    c.send("setModuleContentView:", moduleContent);
    c.send("setContentViewController:", content);
    if (!content.isNil()) vl::addSubview(moduleContent, content.send("view"));
    return c;
  }

  void endTransition(const Value& controller, bool appearing, bool completed) {
    Value transition = make("YTUIContentModuleContainerTransition");
    transition.send("setViewController:", controller);
    transition.send("setAppearanceTransition:", appearing);
    transition.send("transitionDidEnd:", completed);
  }

  Value fPlatter;
};

TEST_F(TogglepanelTest, ExpandingMakesThePlatterModalAndClosingReturnsFocusToTheModuleButton) {
  EXPECT_EQ(manager().passes().back().target, "Togglepanel (Quickdeck)");
  EXPECT_EQ(manager().passes().back().installed.size(), 9u);
  EXPECT_TRUE(manager().failures().empty()) << manager().failures()[0].check;

  Value content = make("YTUIButtonModuleViewController");
  Value c = container(content);
  c.send("expandModule");
  endTransition(c, true, true);
  EXPECT_TRUE(fPlatter.send("accessibilityViewIsModal").boolValue());
  ASSERT_EQ(events().notifications.size(), 1u);
  EXPECT_EQ(events().notifications[0].notification, VLAccessibilityScreenChangedNotification);
  EXPECT_TRUE(events().notifications[0].argument.isEqual(c.send("moduleContentView")));

  c.send("dismissExpandedModuleAnimated:", true);
  endTransition(c, false, true);
  EXPECT_FALSE(fPlatter.send("accessibilityViewIsModal").boolValue());
  ASSERT_EQ(events().notifications.size(), 2u);
  EXPECT_TRUE(events().notifications[1].argument.isEqual(moduleButton(content))) << "the module's button";

  // A transition that did not complete changes nothing.
  c.send("expandModule");
  endTransition(c, true, false);
  EXPECT_FALSE(fPlatter.send("accessibilityViewIsModal").boolValue());
  EXPECT_EQ(events().notifications.size(), 2u);
}

TEST_F(TogglepanelTest, ClosingAModuleWithoutTheFocusHookFocusesItsContentView) {
  ClassBuilder("FakeNoFocusController", "YTUIButtonModuleViewController")
      .method("_accessibilityQuickdeckElementToFocusAfterClose", "object()", [](Call&) -> Value { return {}; });
  for (const char* cls : {"VLViewController", "FakeNoFocusController"}) {
    SCOPED_TRACE(cls);
    events().clear();
    Value c = container(make(cls));
    endTransition(c, false, true);
    ASSERT_EQ(events().notifications.size(), 1u);
    EXPECT_TRUE(events().notifications[0].argument.isEqual(c.send("moduleContentView")));
  }
  events().clear();
  endTransition(make("QNObject"), false, true);
  EXPECT_TRUE(events().notifications.empty()) << "no view controller: nothing";
}

TEST_F(TogglepanelTest, SensorStatusButtonNamesTheSensorAndIsAButtonOnlyWhenItOpensSettings) {
  struct Case {
    uint64_t type;
    bool launch;
    std::string label;
    bool hint;
    uint64_t traits;
  };
  const std::vector<Case> cases = {
      {0, true, text("sensor.status.camera") + ", Maps", true, vl::VLAccessibilityTraitButton},
      {1, false, text("sensor.status.microphone") + ", Maps", false, vl::VLAccessibilityTraitNone},
      {7, true, "Maps", true, vl::VLAccessibilityTraitButton},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    Value data = make("YTUISensorActivityData");
    data.send("setSensorType:", k.type);
    data.send("setLaunchToSettings:", k.launch);
    Value description = vl::makeView("VLLabel", {});
    description.send("setText:", "Maps");
    Value button = vl::makeView("YTUISensorStatusButton", makeRect(0, 0, 200, 30));
    button.send("setSensorActivityData:", data);
    button.send("setDescriptionLabel:", description);
    button.send("setEnabled:", false);
    EXPECT_EQ(button.send("accessibilityLabel").stringOr(), k.label);
    EXPECT_EQ(button.send("accessibilityHint").stringOr(), k.hint ? text("sensor.status.launch.settings") : "");
    EXPECT_EQ(button.send("accessibilityTraits").unsignedValue(), k.traits) << "never dimmed";
  }
}

TEST_F(TogglepanelTest, ScrollInsetStartsBelowTheHeaderOnlyWhenPresentedAndOwnScrollView) {
  Value overlay = make("YTUIModularQuickdeckOverlayViewController");
  Value root = overlay.send("view");
  Value scroll = vl::makeView("YTUIScrollView", makeRect(0, 0, 390, 800));
  Value other = vl::makeView("YTUIScrollView", makeRect(0, 0, 390, 800));
  vl::addSubview(root, scroll);
  vl::addSubview(root, other);
  scroll.send("setContentInset:", VLEdgeInsets{10, 1, 2, 3});
  other.send("setContentInset:", VLEdgeInsets{10, 1, 2, 3});
  overlay.send("setOverlayScrollView:", scroll);
  overlay.send("setOverlayHeaderView:", vl::makeView("VLView", makeRect(0, 0, 390, 120)));
  struct Case {
    uint64_t state;
    bool own;
    double top;
  };
  for (const Case& k : std::vector<Case>{{2, true, 120}, {1, true, 10}, {3, true, 10}, {2, false, 10}}) {
    SCOPED_TRACE(std::to_string(k.state) + (k.own ? " own" : " other"));
    overlay.send("setPresentationState:", k.state);
    const VLEdgeInsets insets = (k.own ? scroll : other).send("_accessibilityContentInset").insetsValue();
    EXPECT_EQ(insets, (VLEdgeInsets{k.top, 1, 2, 3}));
  }
  Value loose = vl::makeView("YTUIScrollView", makeRect(0, 0, 390, 800));
  loose.send("setContentInset:", VLEdgeInsets{4, 0, 0, 0});
  EXPECT_EQ(loose.send("_accessibilityContentInset").insetsValue(), (VLEdgeInsets{4, 0, 0, 0}));
}

TEST_F(TogglepanelTest, PanelIsNamedAnnouncedAndReloadsItsModules) {
  Value collection = make("YTUIModuleCollectionViewController");
  Value counter = make("FakeLoadCounter");
  Value c = container(Value());
  c.send("setContentModule:", counter);
  Value modules = make("QNHashTable");
  modules.send("addObject:", c);
  collection.object()->setVariable("_currentModules", modules);
  Value overlay = make("YTUIModularQuickdeckOverlayViewController");
  overlay.send("setModuleCollectionViewController:", collection);

  overlay.send("viewDidAppear:", true);
  EXPECT_EQ(overlay.send("view").send("accessibilityIdentifier").stringOr(), "QuickdeckView");
  ASSERT_EQ(events().speech.size(), 1u);
  EXPECT_EQ(events().speech[0], text("quick.deck.showing"));
  EXPECT_TRUE(arrayItems(overlay.send("_accessibilityLoadAccessibilityInformationSupplementaryItems"))[0].isEqual(collection));
  EXPECT_TRUE(arrayItems(c.send("_accessibilityLoadAccessibilityInformationSupplementaryItems")).empty());

  collection.send("_accessibilityLoadAccessibilityInformation");
  EXPECT_EQ(counter.object()->variable("_loads").integerValue(), 1) << "through the container to its module";
  const int64_t before = counter.object()->variable("_loads").integerValue();
  collection.send("_populateModuleViewControllers");
  runMainQueue();
  EXPECT_GT(counter.object()->variable("_loads").integerValue(), before) << "live objects reload";

  Value layout = vl::makeView("YTUILayoutView", {});
  layout.send("didMoveToWindow");
  EXPECT_EQ(layout.send("accessibilityIdentifier").stringOr(), "QuickdeckLayoutView");
  EXPECT_TRUE(vl::makeView("YTUIModuleCollectionView", {}).send("_accessibilityHitTestShouldFallbackToNearestChild").boolValue());
  EXPECT_TRUE(vl::makeView("YTUIContentModuleContainerView", {}).send("shouldGroupAccessibilityChildren").boolValue());

  events().clear();
  overlay.send("viewDidDisappear:", true);
  ASSERT_EQ(events().notifications.size(), 1u);
  EXPECT_EQ(events().notifications[0].notification, VLAccessibilityScreenChangedNotification);
  EXPECT_TRUE(events().notifications[0].argument.isNil());
}

}  // namespace
