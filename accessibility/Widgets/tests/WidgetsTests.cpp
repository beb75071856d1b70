#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Quickdeck.h"
#include "platform/viewloom/SystemUI.h"

namespace {

using namespace ax;

constexpr const char* kBundle = "com.orvane.Widgets.axbundle";

// The widgets framework: list and major list controllers, platters with
// their headers, the scroll view, edit cells, attribution views and the
// carousel; what reaches the host is recorded.
class WidgetsTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("JQShortLookStyleButton", "VLButton").variable("_titleLabel", "VLLabel");
    ClassBuilder("JQWidgetLifeCycleSequence").property("currentState", "int64");
    ClassBuilder("JQWidgetHostingViewController", "VLViewController")
        .method("_requestInsertionOfRemoteViewAfterViewWillAppearForSequence:completionHandler:", "void(object, block)",
                [](Call& c) -> Value {
                  invokeBlock(c.arg(1), {true, c.arg(0)});
                  return {};
                });
    ClassBuilder("JQWidgetListViewController", "VLViewController")
        .property("_scrollViewIfLoaded", "object")
        .method("_invokeBlockWithPlatterViewsVisibleInBounds:", "void(block)", [this](Call& c) -> Value {
          fHost.push_back("bounds " + std::to_string(c.self().send("_scrollViewIfLoaded").send("bounds").rectValue().origin.y));
          return {};
        })
        .method("_invokeBlockWithPlatterViewsVisibleInRect:block:", "void(struct ZRRect, block)", [this](Call& c) -> Value {
          const ZRRect r = c.arg(0).rectValue();
          fHost.push_back("rect " + std::to_string(int(r.origin.y)) + " " + std::to_string(int(r.size.height)));
          return {};
        });
    ClassBuilder("JQNewWidgetsButton", "VLView").property("text", "object").variable("_overlayButton", "VLButton");
    ClassBuilder("VLTableViewCellAccessibility")
        .method("_accessibilityCellEditingControl", "object()", [](Call&) -> Value { return {}; })
        .method("_accessibilityCellReorderControl", "object()", [](Call&) -> Value { return {}; });
    ClassBuilder("JQWidgetListEditViewTableViewCell", "VLTableViewCell").property("showsDot", "bool");
    ClassBuilder("JQWidgetAttributionView", "VLTextView")
        .method("_configureAttributedString", "void()", [](Call&) -> Value { return {}; })
        .classMethod("requestAttributedStringForIdentifier:withHandler:", "void(object, block)", [](Call& c) -> Value {
          const std::string id = c.arg(0).stringOr();
          invokeBlock(c.arg(1), {Value(AXAttributedString::make(id == "com.orvane.stocks.widget" ? "Quotes by Tallyline"
                                                                                                  : "Forecast by Skyroom"))});
          return {};
        });
    ClassBuilder("XWPlatterHeaderContentView", "VLView")
        .variable("_utilityButton", "VLButton")
        .method("_configureUtilityButton", "void()", [](Call&) -> Value { return {}; });
    ClassBuilder("JQPlatterHeaderContentView", "XWPlatterHeaderContentView");
    ClassBuilder("JQWidgetPlatterView", "VLView")
        .variable("_headerContentView", "JQPlatterHeaderContentView")
        .property("contentView", "object")
        .property("showingMoreContent", "bool", "isShowingMoreContent");
    ClassBuilder("JQWidgetWrapperView", "VLView");
    ClassBuilder("JQWidgetListFooterView", "VLView").property("customizeButton", "object");
    ClassBuilder("JQMajorListViewController", "VLViewController").property("headerView", "object").property("footerView", "object");
    ClassBuilder("_VLRemoteViewController", "VLViewController")
        .method("_wantsEventDeferringForFocusOnScreen:", "bool(object)", [](Call&) -> Value { return true; });
    ClassBuilder("_JQWidgetRemoteViewController", "_VLRemoteViewController");
    ClassBuilder("_JQWidgetListScrollView", "VLScrollView")
        .method("_accessibilityScrollToFrame:forView:", "bool(struct ZRRect, object)", [this](Call& c) -> Value {
          const ZRRect r = c.arg(0).rectValue();
          fHost.push_back("scroll " + std::to_string(int(r.origin.y)) + " " + std::to_string(int(r.size.height)) +
                          (c.arg(1).isNil() ? "" : " view"));
          return true;
        });
    ClassBuilder("JQCarouselListViewController", "VLViewController")
        .property("visuallyRevealed", "bool", "isVisuallyRevealed")
        .method("setFooterVisible:", "void(bool)", [](Call&) -> Value { return {}; });
    loadBundle("Widgets");
  }

  std::string text(std::string_view key) { return PluginTest::text(kBundle, key); }
  static Value label(const char* text) {
    Value l = vl::makeView("VLLabel", {});
    l.send("setText:", text);
    return l;
  }

  std::vector<std::string> fHost;
};

TEST_F(WidgetsTest, ButtonsPlattersAndTheMajorList) {
  EXPECT_EQ(manager().passes().at(0).target, "AX Widgets");
  EXPECT_EQ(manager().passes().at(0).installed.size(), 12u);
  EXPECT_TRUE(manager().failures().empty()) << manager().failures()[0].check;

  Value shortLook = hostObject("JQShortLookStyleButton", {{"_titleLabel", label("Clear")}});
  EXPECT_EQ(shortLook.send("accessibilityLabel").stringOr(), "Clear");
  EXPECT_EQ(shortLook.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitButton);

  int pressed = 0;
  Value overlay = vl::makeView("VLButton", {});
  ClassBuilder("PressedButton", "VLButton").method("accessibilityActivate", "bool()", [&](Call&) -> Value {
    ++pressed;
    return true;
  });
  Value newWidgets = hostObject("JQNewWidgetsButton", {{"_overlayButton", vl::makeView("PressedButton", {})}});
  newWidgets.send("setText:", "3 new widgets");
  EXPECT_EQ(newWidgets.send("accessibilityLabel").stringOr(), "3 new widgets");
  EXPECT_TRUE(newWidgets.send("accessibilityActivate").boolValue());
  EXPECT_EQ(pressed, 1);

  Value header = vl::makeView("JQPlatterHeaderContentView", {});
  Value content = vl::makeView("VLView", {});
  Value platter = hostObject("JQWidgetPlatterView", {{"_headerContentView", header}});
  EXPECT_TRUE(platter.send("accessibilityElements").isEqual(makeArray({header})));
  platter.send("setContentView:", content);
  EXPECT_TRUE(platter.send("accessibilityElements").isEqual(makeArray({header, content})));
  EXPECT_EQ(platter.send("accessibilityNavigationStyle").integerValue(), 2);
  EXPECT_EQ(platter.send("accessibilityIdentifier").stringOr(), "JQWidgetPlatterView");

  // Utility button: its title, else show more / show less by the platter.
  Value utility = vl::makeView("VLButton", {});
  header.object()->setVariable("_utilityButton", utility);
  vl::addSubview(platter, header);
  vl::addSubview(header, utility);
  header.send("_configureUtilityButton");
  EXPECT_EQ(utility.send("accessibilityLabel").stringOr(), text("show.more"));
  platter.send("setShowingMoreContent:", true);
  EXPECT_EQ(utility.send("accessibilityLabel").stringOr(), text("show.less"));
  utility.send("setTitle:forState:", "Show Less", uint64_t{0});
  EXPECT_EQ(utility.send("accessibilityLabel").stringOr(), "Show Less");

  Value major = make("JQMajorListViewController");
  Value footer = vl::makeView("JQWidgetListFooterView", {});
  Value customize = vl::makeView("VLButton", {});
  footer.send("setCustomizeButton:", customize);
  major.send("setFooterView:", footer);
  major.send("loadView");
  EXPECT_EQ(major.send("view").send("accessibilityIdentifier").stringOr(), "JQMajorListViewControllerView");
  EXPECT_EQ(customize.send("accessibilityLabel").stringOr(), text("customize.button.label"));

  Value remote = make("_JQWidgetRemoteViewController");
  EXPECT_TRUE(remote.send("_wantsEventDeferringForFocusOnScreen:", Value()).boolValue());
  vl::AssistiveDevices::shared().fullKeyboardAccessEnabled = true;
  EXPECT_FALSE(remote.send("_wantsEventDeferringForFocusOnScreen:", Value()).boolValue());

  // A remote view in place (state 4) changes the layout; other states do not.
  for (int64_t state : {3, 4}) {
    events().clear();
    Value sequence = make("JQWidgetLifeCycleSequence");
    sequence.send("setCurrentState:", state);
    int called = 0;
    make("JQWidgetHostingViewController")
        .send("_requestInsertionOfRemoteViewAfterViewWillAppearForSequence:completionHandler:", sequence,
              makeBlock([&](const Args& args) -> Value {
                EXPECT_TRUE(args.at(0).boolValue());
                ++called;
                return {};
              }));
    EXPECT_EQ(called, 1);
    EXPECT_EQ(events().notifications.size(), state == 4 ? 1u : 0u);
  }
}

TEST_F(WidgetsTest, ScreenReaderSeesPlattersHalfAScreenBeyondTheVisibleList) {
  Value list = make("JQWidgetListViewController");
  Value scroll = vl::makeView("VLScrollView", makeRect(0, 0, 390, 600));
  scroll.send("setContentOffset:", ZRPoint{0, 1000});
  list.send("set_scrollViewIfLoaded:", scroll);
  Value block = makeBlock([](const Args&) -> Value { return {}; });
  list.send("_invokeBlockWithPlatterViewsVisibleInBounds:", block);
  vl::AssistiveState::shared().readwellRunning = true;
  list.send("_invokeBlockWithPlatterViewsVisibleInBounds:", block);
  scroll.send("setFrame:", makeRect(0, 0, 390, 0));
  list.send("_invokeBlockWithPlatterViewsVisibleInBounds:", block);
  list.send("set_scrollViewIfLoaded:", Value());
  list.send("_invokeBlockWithPlatterViewsVisibleInBounds:", block);
  EXPECT_EQ(fHost, (std::vector<std::string>{"bounds 1000.000000", "rect 700 1200", "bounds 1000.000000",
                                              "bounds 0.000000"}));
}

TEST_F(WidgetsTest, ScrollTargetsClearTheHeaderAndFooter) {
  Value major = make("JQMajorListViewController");
  major.send("setHeaderView:", vl::makeView("VLView", makeRect(0, 0, 390, 80)));
  major.send("setFooterView:", vl::makeView("VLView", makeRect(0, 700, 390, 40)));
  Value scroll = vl::makeView("_JQWidgetListScrollView", makeRect(0, 0, 390, 800));
  vl::addSubview(major.send("view"), scroll);
  Value wrapper = vl::makeView("JQWidgetWrapperView", makeRect(0, 300, 390, 200));
  Value child = vl::makeView("VLLabel", makeRect(10, 20, 100, 30));
  vl::addSubview(scroll, wrapper);
  vl::addSubview(wrapper, child);
  Value loose = vl::makeView("VLLabel", makeRect(0, 520, 100, 30));
  vl::addSubview(scroll, loose);

  EXPECT_TRUE(scroll.send("accessibilityScrollToVisibleWithChild:", child).boolValue());
  EXPECT_TRUE(scroll.send("accessibilityScrollToVisibleWithChild:", loose).boolValue());
  scroll.send("_accessibilityScrollToFrame:forView:", makeRect(0, 400, 390, 100), scroll);
  EXPECT_EQ(fHost, (std::vector<std::string>{"scroll 170 370", "scroll 520 30", "scroll 270 270"}));
  ASSERT_EQ(events().notifications.size(), 3u);
  EXPECT_EQ(events().notifications[2].argument.stringOr(), vl::kAXPerformElementUpdateImmediatelyToken);

  EXPECT_EQ(scroll.send("accessibilityContainerType").integerValue(), vl::VLAccessibilityContainerTypeSemanticGroup);
  EXPECT_TRUE(scroll.send("shouldGroupAccessibilityChildren").boolValue());
  scroll.send("setContentOffset:", ZRPoint{0, 1000});
  EXPECT_TRUE(scroll.send("accessibilityScroll:", int64_t{3}).boolValue());
  EXPECT_EQ(scroll.send("contentOffset").pointValue().y, 200);
  EXPECT_TRUE(scroll.send("focusGroupIdentifier").isNil());
  vl::AssistiveDevices::shared().fullKeyboardAccessEnabled = true;
  EXPECT_EQ(scroll.send("focusGroupIdentifier").stringOr(),
            scroll.send("_accessibilityDefaultFocusGroupIdentifier").stringOr());

  // The carousel reveals itself on a scroll down instead of scrolling.
  Value carousel = make("JQCarouselListViewController");
  events().clear();
  EXPECT_TRUE(carousel.send("accessibilityScroll:", int64_t{4}).boolValue());
  EXPECT_TRUE(carousel.send("isVisuallyRevealed").boolValue());
  EXPECT_FALSE(carousel.send("accessibilityScroll:", int64_t{4}).boolValue());
  carousel.send("setFooterVisible:", true);
  ASSERT_EQ(events().notifications.size(), 2u);
  EXPECT_TRUE(events().notifications[0].argument.isNil());
  EXPECT_EQ(events().notifications[1].argument.stringOr(), vl::kAXPerformElementUpdateImmediatelyToken);
}

TEST_F(WidgetsTest, EditCellsAddReorderAndActivate) {
  Value add = vl::makeView("JQWidgetListEditViewTableViewCell", {});
  add.send("textLabel").send("setText:", "Weather");
  Value editing = vl::makeView("VLControl", makeRect(10, 10, 20, 20));
  add.send("_accessibilitySetCellEditingControl:", editing);
  EXPECT_EQ(add.send("accessibilityLabel").stringOr(), text("add.widget") + " Weather");
  EXPECT_EQ(add.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitButton);
  EXPECT_TRUE(add.send("accessibilityActivate").boolValue());
  EXPECT_EQ(arrayItems(editing.send("sentControlEvents")).size(), 1u);
  EXPECT_EQ(arrayItems(editing.send("sentControlEvents"))[0].integerValue(), 64);

  Value listed = vl::makeView("JQWidgetListEditViewTableViewCell", {});
  listed.send("textLabel").send("setText:", "Stocks");
  listed.send("setShowsDot:", true);
  int moved = 0;
  listed.send("setAccessibilityCustomActions:",
              makeArray({make("VLAccessibilityCustomAction", "initWithName:actionHandler:",
                              {"Move up", makeBlock([&](const Args&) -> Value {
                                 ++moved;
                                 return true;
                               })})}));
  EXPECT_EQ(listed.send("accessibilityLabel").stringOr(), " Stocks, " + text("new.widget"));
  EXPECT_EQ(listed.send("accessibilityTraits").unsignedValue(),
            vl::VLAccessibilityTraitButton | vl::VLAccessibilityTraitDraggable);
  EXPECT_TRUE(listed.send("accessibilityActivate").boolValue());
  EXPECT_EQ(moved, 1);

  // Activation point: the reorder control, else the editing control; the
  // editing control under full keyboard access.
  Value reorder = vl::makeView("VLView", makeRect(300, 10, 40, 20));
  listed.send("_accessibilitySetCellEditingControl:", editing);
  EXPECT_EQ(listed.send("accessibilityActivationPoint").pointValue(), (ZRPoint{20, 20}));
  listed.send("_accessibilitySetCellReorderControl:", reorder);
  EXPECT_EQ(listed.send("accessibilityActivationPoint").pointValue(), (ZRPoint{320, 20}));
  vl::AssistiveDevices::shared().fullKeyboardAccessEnabled = true;
  EXPECT_EQ(listed.send("accessibilityActivationPoint").pointValue(), (ZRPoint{20, 20}));
}

TEST_F(WidgetsTest, AttributionLinksNameTheirProvider) {
  struct Case {
    const char* shown;
    std::string label;
    bool keepsValue;
  };
  const std::vector<Case> cases = {{"Quotes by Tallyline", text("stocks.attribution"), false},
                                   {"Forecast by Skyroom", text("weather.attribution"), false},
                                   {"Data by someone else", "Host label", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    Value view = vl::makeView("JQWidgetAttributionView", {});
    view.send("setText:", c.shown);
    view.send("setAccessibilityLabel:", "Host label");
    view.send("_configureAttributedString");
    EXPECT_EQ(view.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitLink);
    EXPECT_EQ(view.send("accessibilityLabel").stringOr(), c.label);
    EXPECT_EQ(view.send("accessibilityValue").isNil(), !c.keepsValue);
    EXPECT_TRUE(view.send("accessibilityAttributedValue").isNil());
  }
}

}  // namespace
