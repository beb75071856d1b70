#include "accessibility/Mediamart/tests/MediamartTest.h"
#include "platform/axruntime/MainBundle.h"
#include "platform/axruntime/NotificationCenter.h"

namespace {

using namespace ax;
using storetest::calls;

// The store framework with the web engine loaded, so both passes ran.
class MediamartWebTest : public MediamartTest {
 protected:
  void SetUp() override {
    MediamartTest::SetUp();
    QNNotificationCenter::defaultCenter().postNotificationName("VLApplicationLoadedNetloom", Value());
    runMainQueue();
  }

  // Stacks pop-ups (titled "0", "1" ...) above the page, the last one selected.
  Value stackPopups(size_t count) {
    std::vector<Value> controllers;
    for (size_t i = 0; i < count; ++i) {
      Value controller = make("VKViewController");
      controller.send("setTitle:", std::to_string(i));
      controllers.push_back(controller);
    }
    Value overlay = hostObject("VKOverlayBackgroundViewController",
                               {{"_viewControllers", makeMutableArray(controllers)},
                                {"_selectedViewControllerIndex", static_cast<int64_t>(count) - 1}});
    Value tabs = make("VKTabBarController");
    tabs.send("setOverlayBackgroundViewController:", overlay);
    AXSafeClassFromString("VKClientController").send("sharedController").send("setRootViewController:", tabs);
    return overlay;
  }

  std::vector<std::string> pageScrolled() {
    std::vector<std::string> out;
    for (const auto& n : events().notifications)
      if (n.notification == vl::VLAccessibilityPageScrolledNotification) out.push_back(n.argument.stringOr("(nil)"));
    return out;
  }
};

TEST_F(MediamartWebTest, WebViewsHandScrollsAndEscapesToEveryScriptObserver) {
  Value first = make("VKScriptNotificationObserver");
  Value second = make("VKScriptNotificationObserver");
  Value web = vl::makeView("VKWebView", {});
  struct Case {
    int64_t direction;
    std::vector<std::string> performed;
  };
  const std::vector<Case> cases = {{1, {"right"}}, {2, {"left"}}, {3, {"up"}}, {4, {"down"}},
                                   {5, {"right"}}, {6, {"left"}}, {7, {}},     {0, {}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.direction);
    _accessibilityRemoveValueForKey(first, "FakeHostCalls");
    _accessibilityRemoveValueForKey(second, "FakeHostCalls");
    EXPECT_FALSE(web.send("accessibilityScroll:", k.direction).boolValue());
    EXPECT_TRUE(calls(first).empty()) << "performed after the current turn of the main loop";
    runMainQueue();
    EXPECT_EQ(calls(first), k.performed);
    EXPECT_EQ(calls(second), k.performed);
  }

  _accessibilityRemoveValueForKey(first, "FakeHostCalls");
  EXPECT_FALSE(web.send("accessibilityPerformEscape").boolValue()) << "forwarded, yet answered NO";
  runMainQueue();
  EXPECT_EQ(calls(first), std::vector<std::string>{"escape"});

  // An unknown key does nothing.
  _accessibilityRemoveValueForKey(first, "FakeHostCalls");
  QNNotificationCenter::defaultCenter().postNotificationName("AXActionForWebNotification", Value(),
                                                             makeDictionary({{"key", "zoom"}, {"direction", 1}}));
  runMainQueue();
  EXPECT_TRUE(calls(first).empty());

  // A released observer hears nothing more.
  first.send("dealloc");
  EXPECT_EQ(calls(first), std::vector<std::string>{"dealloc"});
  _accessibilityRemoveValueForKey(second, "FakeHostCalls");
  web.send("accessibilityScroll:", int64_t{4});
  runMainQueue();
  EXPECT_EQ(calls(first), std::vector<std::string>{"dealloc"});
  EXPECT_EQ(calls(second), std::vector<std::string>{"down"});
}

TEST_F(MediamartWebTest, AWebActionKeepsItsObserverUntilHandled) {
  Value web = vl::makeView("VKWebView", {});
  WeakRef weak;
  {
    Value observer = make("VKScriptNotificationObserver");
    weak = observer.object();
    web.send("accessibilityScroll:", int64_t{3});
  }
  ASSERT_FALSE(weak.expired()) << "the pending block holds the observer";
  runMainQueue();
  EXPECT_TRUE(weak.expired());
}

TEST_F(MediamartWebTest, ScrollingRightClosesTheFrontPopup) {
  Value web = vl::makeView("VKWebView", {});
  EXPECT_FALSE(web.send("accessibilityScrollRightPage").boolValue()) << "no pop-up stack: the platform's answer";

  Value overlay = stackPopups(1);
  EXPECT_FALSE(web.send("accessibilityScrollRightPage").boolValue());
  EXPECT_TRUE(calls(overlay).empty());

  overlay = stackPopups(2);
  EXPECT_TRUE(web.send("accessibilityScrollRightPage").boolValue());
  EXPECT_EQ(calls(overlay), std::vector<std::string>{"dismissOverlay:1"});
  EXPECT_EQ(pageScrolled(), std::vector<std::string>{""});

  events().clear();
  overlay = stackPopups(3);
  EXPECT_TRUE(web.send("accessibilityScrollRightPage").boolValue());
  EXPECT_EQ(calls(overlay), std::vector<std::string>{"dismissOverlay:2"});
  EXPECT_EQ(pageScrolled(), std::vector<std::string>{"Pop-up 2 of 2"});

  // A selection out of range closes nothing and does not page.
  events().clear();
  overlay = stackPopups(2);
  overlay.object()->setVariable("_selectedViewControllerIndex", int64_t{2});
  EXPECT_FALSE(web.send("accessibilityScrollRightPage").boolValue());
  EXPECT_TRUE(calls(overlay).empty());
  EXPECT_TRUE(pageScrolled().empty());

  // A root that is no tab bar controller has no pop-up stack.
  AXSafeClassFromString("VKClientController")
      .send("sharedController")
      .send("setRootViewController:", make("VKViewController"));
  events().clear();
  EXPECT_FALSE(web.send("accessibilityScrollRightPage").boolValue());
  EXPECT_TRUE(pageScrolled().empty());
}

TEST_F(MediamartWebTest, DocumentsThatScrollSidewaysLeaveThePopupsAlone) {
  Value scroller = make("VLWebScroller");
  scroller.send("setVisibleBounds:", makeRect(0, 0, 320, 500));
  scroller.send("setContentSize:", ZRSize{1000, 500});
  Value document = hostObject("VLWebDocumentView", {{"_scroller", scroller}});
  Value overlay = stackPopups(2);
  EXPECT_FALSE(document.send("accessibilityScrollRightPage").boolValue());
  EXPECT_TRUE(calls(overlay).empty());

  scroller.send("setContentSize:", ZRSize{320, 2000});
  EXPECT_TRUE(document.send("accessibilityScrollRightPage").boolValue());
  EXPECT_EQ(calls(overlay), std::vector<std::string>{"dismissOverlay:1"});

  overlay = stackPopups(2);
  EXPECT_TRUE(vl::makeView("VLWebDocumentView", {}).send("accessibilityScrollRightPage").boolValue())
      << "no scroller: pages too";
}

TEST_F(MediamartWebTest, WebViewsAreScrollAncestorsWhilePopupsAreStacked) {
  Value web = vl::makeView("VKWebView", {});
  EXPECT_FALSE(web.send("_accessibilityIsScrollAncestor").boolValue());
  stackPopups(2);
  EXPECT_TRUE(web.send("_accessibilityIsScrollAncestor").boolValue());
  stackPopups(1);
  EXPECT_FALSE(web.send("_accessibilityIsScrollAncestor").boolValue());
  // The host's own answer below the pop-up rule.
  ClassBuilder("VLView").method("_accessibilityIsScrollAncestor", "bool()", [](Call&) -> Value { return true; });
  EXPECT_TRUE(web.send("_accessibilityVKWebViewIsScrollAncestor").boolValue());
}

TEST_F(MediamartWebTest, OlderBooksAppWebControllersAreAlwaysScrollAncestors) {
  MainBundle::shared().bundleIdentifier = "com.orvane.Leafstack";
  MainBundle::shared().infoDictionary[kZBBundleShortVersionStringKey] = "2.1";
  Value web = vl::makeView("VKWebView", {});
  Value books = make("DQWebViewController");
  web.send("setDelegate:", books);
  EXPECT_TRUE(web.send("_accessibilityIsScrollAncestor").boolValue());
  web.send("setDelegate:", make("VLViewController"));
  EXPECT_FALSE(web.send("_accessibilityIsScrollAncestor").boolValue());
  // Decided once per process.
  MainBundle::shared().infoDictionary[kZBBundleShortVersionStringKey] = "2.10";
  web.send("setDelegate:", books);
  EXPECT_TRUE(web.send("_accessibilityIsScrollAncestor").boolValue());
}

TEST_F(MediamartWebTest, NewerBooksAppReleasesFollowTheNormalRule) {
  MainBundle::shared().bundleIdentifier = "com.orvane.Leafstack";
  MainBundle::shared().infoDictionary[kZBBundleShortVersionStringKey] = "2.10";
  Value web = vl::makeView("VKWebView", {});
  Value books = make("DQWebViewController");
  web.send("setDelegate:", books);
  EXPECT_FALSE(web.send("_accessibilityIsScrollAncestor").boolValue());
  stackPopups(2);
  EXPECT_TRUE(web.send("_accessibilityIsScrollAncestor").boolValue());
}

TEST_F(MediamartWebTest, RemovingThePlaceholderChangesTheLayout) {
  Value controller = make("VKWebViewController");
  controller.send("_removePlaceholderBackgroundView");
  EXPECT_EQ(calls(controller), std::vector<std::string>{"_removePlaceholderBackgroundView"});
  ASSERT_EQ(events().notifications.size(), 1u);
  EXPECT_EQ(events().notifications[0].notification, vl::VLAccessibilityLayoutChangedNotification);
  EXPECT_EQ(controller.send("accessibilityContainerType").integerValue(),
            vl::VLAccessibilityContainerTypeSemanticGroup);
}

}  // namespace
