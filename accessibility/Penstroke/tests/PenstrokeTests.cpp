#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Apps.h"

namespace {

using namespace ax;

constexpr double kPage = 300;

// The handwriting picker: a browser with a canvas and a paged scroll view of
// saved items whose page scrolls animate in two steps, the item cells and
// the favourites picker.
class PenstrokeTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    auto record = [this](const char* what) {
      return [this, what](Call&) -> Value {
        fHost.push_back(what);
        return {};
      };
    };
    auto pageScroll = [this](const char* what, double direction) {
      return [this, what, direction](Call& c) -> Value {
        fHost.push_back(what);
        const Value scroll = c.self().send("handwritingScrollView");
        const double from = scroll.send("contentOffset").pointValue().x;
        for (double step : {0.5, 1.0}) {
          scroll.send("setContentOffset:", ZRPoint{from + direction * kPage * step, 0});
          c.self().send("scrollViewDidScroll:", scroll);
        }
        c.self().send("scrollViewDidEndScrollingAnimation:", scroll);
        return {};
      };
    };
    ClassBuilder("QKBrowserViewController", "VLViewController")
        .property("canvasView", "object")
        .property("currentHandwritingItem", "object")
        .property("handwritingScrollView", "object")
        .method("viewDidLoad", "void()", record("viewDidLoad"))
        .method("_clear:", "void(object)", record("clear"))
        .method("_undo:", "void(object)", record("undo"))
        .method("_scrollPageToLeft:", "void(object)", pageScroll("left", -1))
        .method("_scrollPageToRight:", "void(object)", pageScroll("right", 1))
        .method("_inkViewTouchesEndedNotification:", "void(object)", record("touchesEnded"))
        .method("scrollViewDidScroll:", "void(object)", [](Call&) -> Value { return {}; })
        .method("scrollViewDidEndScrollingAnimation:", "void(object)", [](Call&) -> Value { return {}; });
    ClassBuilder("QKHandwritingItemColectionViewCell", "VLCollectionViewCell")
        .property("editing", "bool")
        .property("deleteButton", "object");
    ClassBuilder("QKFavoritesPickerView", "VLView").method("setEditing:animated:", "void(bool, bool)", record("setEditing"));
    loadBundle("Penstroke");
  }

  Value makeBrowser() {
    Value browser = make("QKBrowserViewController");
    fCanvas = vl::makeView("VLView", makeRect(0, 0, 390, 300));
    fScroll = vl::makeView("VLScrollView", makeRect(0, 300, kPage, 200));
    fScroll.send("_accessibilitySetVisibleContentInset:", VLEdgeInsets{10, 0, 20, 0});
    browser.send("setCanvasView:", fCanvas);
    browser.send("setHandwritingScrollView:", fScroll);
    return browser;
  }
  // What the screen reader was told since the last call: "focus canvas",
  // "layout", or "speak <text>" (speech follows the notifications of a step).
  std::vector<std::string> told() {
    std::vector<std::string> out;
    for (const auto& n : events().notifications) {
      if (n.notification != vl::VLAccessibilityLayoutChangedNotification) out.push_back("other");
      else if (n.argument.isNil()) out.push_back("layout");
      else out.push_back(n.argument == fCanvas ? "focus canvas" : "focus other");
    }
    for (const std::string& s : events().speech) out.push_back("speak " + s);
    events().clear();
    return out;
  }

  std::vector<std::string> fHost;
  Value fCanvas;
  Value fScroll;
};

using Lines = std::vector<std::string>;

TEST_F(PenstrokeTest, TheHostPassesEveryCheck) {
  for (const auto& failure : manager().failures()) ADD_FAILURE() << failure.check;
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Pingpost Penstroke AX");
  EXPECT_EQ(manager().passes()[0].overrideProcessName, "Pingpost Penstroke");
  EXPECT_EQ(manager().passes()[0].installed.size(), 3u);
}

TEST_F(PenstrokeTest, TheBrowserIsModalOnPhonesAndItsItemsShowWithoutInsets) {
  for (bool pad : {false, true}) {
    SCOPED_TRACE(pad);
    vl::AssistiveState::shared().devicePad = pad;
    Value browser = makeBrowser();
    const Value view = browser.send("view");  // loads it: viewDidLoad
    EXPECT_EQ(view.send("accessibilityViewIsModal").boolValue(), !pad);
    EXPECT_EQ(fScroll.send("_accessibilityVisibleContentInset").insetsValue(), VLEdgeInsets{});
  }
  EXPECT_EQ(fHost, (Lines{"viewDidLoad", "viewDidLoad"}));
}

TEST_F(PenstrokeTest, DrawingClearingAndSwitchingItemsFocusTheCanvas) {
  Value browser = makeBrowser();
  browser.send("_inkViewTouchesEndedNotification:", Value());
  browser.send("_clear:", Value());
  browser.send("setCurrentHandwritingItem:", make("QNObject"));
  browser.send("_undo:", Value());
  EXPECT_EQ(fHost, (Lines{"touchesEnded", "clear", "undo"}));
  EXPECT_FALSE(browser.send("currentHandwritingItem").isNil()) << "the host's setter ran";
  EXPECT_EQ(told(), (Lines{"focus canvas", "focus canvas", "focus canvas"}));

  browser.send("setCanvasView:", Value());
  browser.send("_clear:", Value());
  EXPECT_EQ(told(), Lines{"layout"}) << "without a canvas nothing is focused";
}

TEST_F(PenstrokeTest, PageScrollsAreSpokenOnceAnAnimatedScrollHasEnded) {
  Value browser = makeBrowser();
  browser.send("setCurrentHandwritingItem:", make("QNObject"));
  told();
  browser.send("_scrollPageToRight:", Value());
  EXPECT_TRUE(told().empty()) << "the first page scroll after an item change is silent";

  browser.send("_scrollPageToRight:", Value());
  EXPECT_EQ(told(), (Lines{"layout", "layout", "speak Scrolled right", "speak Scrolled right"}));
  browser.send("_scrollPageToLeft:", Value());
  EXPECT_EQ(told(), (Lines{"layout", "layout", "speak Scrolled left", "speak Scrolled left"}));
  EXPECT_EQ(browser.send("_axLastContentOffsetX").doubleValue(), 2 * kPage) << "stored before the host scrolled";

  // A callback at the stored offset says nothing; an undo silences the rest.
  fScroll.send("setContentOffset:", ZRPoint{2 * kPage, 0});
  browser.send("scrollViewDidScroll:", fScroll);
  EXPECT_TRUE(told().empty());
  browser.send("_undo:", Value());
  fScroll.send("setContentOffset:", ZRPoint{0, 0});
  browser.send("scrollViewDidScroll:", fScroll);
  EXPECT_TRUE(told().empty());
  EXPECT_EQ(fHost, (Lines{"right", "right", "left", "undo"}));
}

TEST_F(PenstrokeTest, SavedItemsReadAndOfferADeleteActionWhileEditing) {
  Value cell = vl::makeView("QKHandwritingItemColectionViewCell", makeRect(0, 300, 150, 150));
  Value deleteButton = vl::makeView("VLButton", makeRect(0, 0, 30, 30));
  int presses = 0;
  PlainCategory("VLButton").method("accessibilityActivate", "bool()", [&presses](Call&) -> Value {
    ++presses;
    return false;
  });
  cell.send("setDeleteButton:", deleteButton);
  EXPECT_EQ(testkit::dumpElementTree(cell),
            "QKHandwritingItemColectionViewCell \"Handwritten message\" hint=\"Double-tap to insert this handwritten "
            "message.\" traits=none frame={0, 300, 150, 150}\n");
  EXPECT_TRUE(arrayItems(cell.send("accessibilityCustomActions")).empty());

  cell.send("setEditing:", true);
  EXPECT_EQ(plainText(cell.send("accessibilityLabel")), "Handwritten message, Editing");
  EXPECT_EQ(plainText(cell.send("accessibilityHint")), "Swipe up or down to delete this handwritten message.");
  const std::vector<Value> actions = arrayItems(cell.send("accessibilityCustomActions"));
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(plainText(actions[0].send("name")), "Delete");
  EXPECT_EQ(actions[0].send("sortPriority").integerValue(), vl::AXCustomActionSortPriorityDelete);
  EXPECT_TRUE(actions[0].send("perform").boolValue());
  EXPECT_EQ(presses, 1);

  cell.send("setDeleteButton:", Value());
  EXPECT_FALSE(actions[0].send("perform").boolValue()) << "no delete button: nothing to do";
  EXPECT_EQ(presses, 1);
}

TEST_F(PenstrokeTest, TheFavouritesPickerRefreshesAfterEachEditingChange) {
  Value picker = vl::makeView("QKFavoritesPickerView", makeRect(0, 0, 390, 100));
  picker.send("setEditing:animated:", true, true);
  EXPECT_EQ(told(), Lines{"layout"});
  picker.send("setEditing:animated:", false, false);
  EXPECT_EQ(told(), Lines{"layout"});
  EXPECT_EQ(fHost, (Lines{"setEditing", "setEditing"}));
}

}  // namespace
