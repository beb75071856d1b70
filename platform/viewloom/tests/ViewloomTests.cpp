/*
 * Pins down the simulated view toolkit: accessibility defaults and overrides, geometry, hierarchy
 * searches, focus, scrolling, colours and recorded events. Views are made by class name with a
 * frame, joined with addSubview, and questioned with send. Many expected rectangles and offsets
 * are sums along the chain of superviews, so a change to one frame in a test shifts the numbers
 * below it. Events and focus sit in shared state, and the fixture provides a ScopedRuntime for
 * each test.
 */
#include "platform/viewloom/Viewloom.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/ValidationManager.h"

#include <gtest/gtest.h>

namespace {

using namespace ax;
using namespace vl;

class ViewloomTest : public ::testing::Test {
 protected:
  // The toolkit must be registered before a test body makes a view by class name.
  void SetUp() override { vl::ensureRegistered(); }
  ScopedRuntime fRuntime;
};

TEST_F(ViewloomTest, ToolkitDefaultsAndAttributesSetOnAnObject) {
  Value label = makeView("VLLabel", {});
  label.send("setText:", "Hello");
  EXPECT_TRUE(label.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(label.send("accessibilityLabel").stringOr(), "Hello");
  EXPECT_EQ(label.send("accessibilityTraits").unsignedValue(), VLAccessibilityTraitStaticText);
  // The next two steps show the precedence for one attribute: a set value beats the default taken
  // from the text, and a block beats the set value.
  label.send("setAccessibilityLabel:", "Set");
  EXPECT_EQ(label.send("accessibilityLabel").stringOr(), "Set");
  label.send("_setAccessibilityLabelBlock:", makeBlock([](const Args&) -> Value { return "From block"; }));
  EXPECT_EQ(label.send("accessibilityLabel").stringOr(), "From block");

  Value button = makeView("VLButton", {});
  button.send("setTitle:forState:", "Play", 0);
  EXPECT_EQ(button.send("accessibilityLabel").stringOr(), "Play");
  EXPECT_EQ(button.send("accessibilityTraits").unsignedValue(), VLAccessibilityTraitButton);
  button.send("setSelected:", true);
  button.send("setEnabled:", false);
  // The control's state adds to its base trait: selected appears when the flag is on, notEnabled
  // when enabled is off.
  EXPECT_EQ(traitNames(button.send("accessibilityTraits").unsignedValue()), "button,selected,notEnabled");

  // A bare view is the baseline: it is no element and has no label until someone sets them.
  Value view = makeView("VLView", {});
  EXPECT_FALSE(view.send("isAccessibilityElement").boolValue());
  EXPECT_TRUE(view.send("accessibilityLabel").isNil());
}

TEST_F(ViewloomTest, SuperOfACategoryAnswersTheAttributeSetOnTheObject) {
  SafeCategoryBuilder("VLViewTestAccessibility", "VLView")
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        // Here super leads to the toolkit's own getter, which answers with the value set on the
        // object. The category adds its bit to that, so header set below comes out as header and
        // button together.
        return c.super().unsignedValue() | VLAccessibilityTraitButton;
      });
  // The builder only describes the category; this call is what puts it onto VLView.
  ValidationManager::sharedInstance().installSafeCategory("VLViewTestAccessibility", true);
  Value view = makeView("VLView", {});
  view.send("setAccessibilityTraits:", VLAccessibilityTraitHeader);
  EXPECT_EQ(view.send("accessibilityTraits").unsignedValue(), VLAccessibilityTraitHeader | VLAccessibilityTraitButton);
  Value image = makeView("VLImageView", {});
  EXPECT_EQ(image.send("accessibilityTraits").unsignedValue(), VLAccessibilityTraitImage)
      << "a subclass with its own answer is not affected";
}

TEST_F(ViewloomTest, FramesConvertToScreenThroughSuperviewsAndScrollOffsets) {
  Value window = makeView("VLView", makeRect(0, 20, 320, 480));
  Value scroll = makeView("VLScrollView", makeRect(10, 10, 300, 400));
  Value child = makeView("VLLabel", makeRect(5, 100, 50, 20));
  addSubview(window, scroll);
  addSubview(scroll, child);
  scroll.send("setContentOffset:", ZRPoint{0, 40});
  // Across, 5 + 10 + 0 gives 15. Down, 100 less the scroll offset of 40, plus 10 for the scroll
  // view and 20 for the window, gives 90.
  EXPECT_EQ(child.send("accessibilityFrame").rectValue(), makeRect(15, 90, 50, 20));
  // In the window's own coordinates the window's origin of 20 drops out, so the same point lies at
  // 70 and not at 90.
  EXPECT_EQ(child.send("convertRect:toView:", makeRect(0, 0, 1, 1), window).rectValue(), makeRect(15, 70, 1, 1));
  // The topmost view answers as the window here, though it was made as a plain VLView.
  EXPECT_TRUE(child.send("window").isEqual(window));
  EXPECT_TRUE(child.send("_accessibilityIsDescendantOfElement:", scroll).boolValue());
  // Removal has to undo both directions: the child's superview and the parent's list of subviews.
  child.send("removeFromSuperview");
  EXPECT_TRUE(child.send("superview").isNil());
  EXPECT_EQ(arrayItems(scroll.send("subviews")).size(), 0u);
}

TEST_F(ViewloomTest, ElementsHoldTheirContainerWeaklyAndViewControllersLoadOnce) {
  Value container = makeView("VLView", {});
  Value element = make("VLAccessibilityElement", "initWithAccessibilityContainer:", {container});
  EXPECT_TRUE(element.send("isAccessibilityElement").boolValue());
  EXPECT_TRUE(element.send("accessibilityContainer").isEqual(container));
  // This drops the test's only strong reference. If the element held its container strongly, the
  // container would survive and the next check would fail.
  container = Value();
  EXPECT_TRUE(element.send("accessibilityContainer").isNil());

  int loads = 0;
  ClassBuilder("TestController", "VLTableViewController").method("viewDidLoad", "void()", [&](Call&) -> Value {
    ++loads;
    return {};
  });
  Value controller = make("TestController");
  // Asking for the table is what triggers loading. Asking for the view afterwards must return the
  // same object without a second viewDidLoad.
  Value table = controller.send("tableView");
  EXPECT_TRUE(table.isKindOfClass("VLTableView"));
  EXPECT_TRUE(controller.send("view").isEqual(table));
  EXPECT_EQ(loads, 1);
  // The link also runs back, from the loaded view to its controller.
  EXPECT_TRUE(table.send("_accessibilityViewController").isEqual(controller));
}

TEST_F(ViewloomTest, CustomActionsLabelKeyValuesAndFocus) {
  int performed = 0;
  ClassBuilder("Target").method("_axGrow", "bool()", [&](Call&) -> Value {
    ++performed;
    return true;
  });
  Value target = make("Target");
  Value action = make("VLAccessibilityCustomAction", "initWithName:target:selector:",
                      {"Grow", target, Value::selector("_axGrow")});
  EXPECT_TRUE(action.send("perform").boolValue());
  // The count is 1 before this handler runs and 2 inside it, so it returns true only as the second
  // action performed. That shows perform passing on the handler's own result.
  Value handled = make("VLAccessibilityCustomAction", "initWithName:actionHandler:",
                       {"Shrink", makeBlock([&](const Args&) -> Value { return ++performed == 2; })});
  EXPECT_TRUE(handled.send("perform").boolValue());
  EXPECT_EQ(performed, 2);
  // Releasing the target leaves the action in place but with nothing to call, so perform answers
  // false.
  target = Value();
  EXPECT_FALSE(action.send("perform").boolValue()) << "the target is held weakly";

  ClassBuilder("Titled", "VLView").property("title", "object").property("subtitle", "object").property("badge", "VLLabel");
  Value titled = makeView("Titled", {});
  titled.send("setTitle:", "Wi-Fi");
  titled.send("setSubtitle:", "Home");
  // The keys are split at the commas and the spaces around them ignored. A key that the object
  // doesn't have adds neither text nor a stray separator.
  EXPECT_EQ(titled.send("_accessibilityStringForLabelKeyValues:", "title, subtitle, missing").stringOr(), "Wi-Fi, Home");
  Value badge = makeView("VLLabel", {});
  badge.send("setText:", "New");
  titled.send("setBadge:", badge);
  // The value behind this key is a view and not a string, so its accessibility label is what gets
  // used.
  EXPECT_EQ(titled.send("_accessibilityStringForLabelKeyValues:", "badge").stringOr(), "New");

  Value focused = makeView("VLButton", {});
  // Focus is stored separately for each assistive technology, so setting it for one leaves the
  // other nil.
  setFocusedElement(VLAccessibilityNotificationSwitchControlIdentifier, focused);
  EXPECT_TRUE(VLAccessibilityFocusedElement(VLAccessibilityNotificationSwitchControlIdentifier).isEqual(focused));
  EXPECT_TRUE(VLAccessibilityFocusedElement(VLAccessibilityNotificationReadwellIdentifier).isNil());
}

TEST_F(ViewloomTest, SearchesFindTheFirstMatchingAncestorOrDescendant) {
  Value root = makeView("VLScrollView", {});
  Value middle = makeView("VLView", {});
  Value leaf = makeView("VLLabel", {});
  Value sibling = makeView("VLButton", {});
  // The tree is root over middle and sibling, with leaf under middle.
  addSubview(root, middle);
  addSubview(middle, leaf);
  addSubview(root, sibling);
  auto isKind = [](const char* cls) {
    // The predicate answers false when called without an argument, so it never indexes an empty
    // list. It captures a bare pointer, which is fine for the string literals passed below.
    return makeBlock([cls](const Args& a) -> Value { return a.empty() ? Value(false) : Value(a[0].isKindOfClass(cls)); });
  };
  // Nearer ancestors that don't match are passed over: middle is a plain view, so the search goes
  // on to root.
  EXPECT_TRUE(leaf.send("_accessibilityFindAncestor:startWithSelf:", isKind("VLScrollView"), false).isEqual(root));
  // The flag decides whether the starting view itself is a candidate. The leaf is the only label,
  // so the same predicate finds it with true and nothing with false.
  EXPECT_TRUE(leaf.send("_accessibilityFindAncestor:startWithSelf:", isKind("VLLabel"), true).isEqual(leaf));
  EXPECT_TRUE(leaf.send("_accessibilityFindAncestor:startWithSelf:", isKind("VLLabel"), false).isNil());
  EXPECT_TRUE(root.send("_accessibilityFindSubviewDescendant:", isKind("VLLabel")).isEqual(leaf));
  // The predicate accepts subclasses, so a search for controls finds the button.
  EXPECT_TRUE(root.send("_accessibilityFindSubviewDescendant:", isKind("VLControl")).isEqual(sibling));
  EXPECT_TRUE(root.send("_accessibilityFindSubviewDescendant:", isKind("VLTableView")).isNil());
}

TEST_F(ViewloomTest, ColoursCompareAndHaveNames) {
  auto rgb = [](double r, double g, double b) {
    return AXSafeClassFromString("VLColor").send("colorWithRed:green:blue:alpha:", r, g, b, 1.0);
  };
  // Components run from 0 to 1. Orange and brown have nearly the same hue and differ mainly in
  // brightness, with a strongest component of 1 against 0.4, so a change to the thresholds can
  // easily turn one into the other.
  const struct {
    double r, g, b;
    const char* name;
  } cases[] = {{0, 0, 0, "black"},   {1, 1, 1, "white"},      {0.5, 0.5, 0.5, "gray"}, {1, 0, 0, "red"},
               {1, 0.5, 0, "orange"}, {1, 1, 0, "yellow"},    {0, 0.8, 0, "green"},    {0, 0, 1, "blue"},
               {0.6, 0, 0.8, "purple"}, {1, 0.4, 0.7, "pink"}, {0.4, 0.2, 0.05, "brown"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AXColorStringForColor(rgb(c.r, c.g, c.b), 0), c.name);
  }
  // Equality has a tolerance: a difference of 0.0001 in one component still counts as equal, while
  // 0.01 doesn't.
  EXPECT_TRUE(VLAccessibilityColorEqualToColor(rgb(0.5, 0.5, 0.5), rgb(0.5001, 0.5, 0.5)));
  EXPECT_FALSE(VLAccessibilityColorEqualToColor(rgb(0.5, 0.5, 0.5), rgb(0.51, 0.5, 0.5)));
  // A value that isn't a colour compares as unequal, and a nil colour below has an empty name;
  // neither is an error.
  EXPECT_FALSE(VLAccessibilityColorEqualToColor(rgb(0, 0, 0), Value("black")));
  EXPECT_TRUE(AXColorStringForColor(Value(), 0).empty());
  // The lookup returns the format with its placeholder intact; filling in the number is left to
  // the caller.
  EXPECT_EQ(accessibilityViewloomLocalizedString("star.count.float").stringOr(), "%.1f stars");
}

TEST_F(ViewloomTest, NotificationsAndSpeechAreRecorded) {
  VLAccessibilityPostNotification(VLAccessibilityAnnouncementNotification, "Done");
  VLAccessibilitySpeak("Hello");
  // An assertion, not an expectation, because the next line indexes the first entry. Speech goes
  // to a list of its own, so the spoken text doesn't raise this count.
  ASSERT_EQ(AccessibilityEvents::shared().notifications.size(), 1u);
  EXPECT_EQ(AccessibilityEvents::shared().notifications[0].argument.stringOr(), "Done");
  EXPECT_EQ(AccessibilityEvents::shared().speech, std::vector<std::string>{"Hello"});
}

}  // namespace

namespace {

TEST_F(ViewloomTest, RotorsHaveANameOrASystemType) {
  Value block = ax::makeBlock([](const ax::Args&) -> Value { return Value("found"); });
  Value named = ax::alloc("VLAccessibilityCustomRotor").send("initWithName:itemSearchBlock:", "Headings", block);
  EXPECT_EQ(named.send("name").stringOr(), "Headings");
  // The two kinds of rotor exclude each other: a named one reports system type 0, and one with a
  // system type has a nil name.
  EXPECT_EQ(named.send("systemType").integerValue(), 0);
  Value links = ax::alloc("VLAccessibilityCustomRotor").send("initWithSystemType:itemSearchBlock:", 1, block);
  EXPECT_EQ(links.send("systemType").integerValue(), 1);
  EXPECT_TRUE(links.send("name").isNil());
  EXPECT_EQ(ax::invokeBlock(links.send("itemSearchBlock")).stringOr(), "found");
}

}  // namespace

namespace {

TEST_F(ViewloomTest, ALinkSubelementKeepsItsRange) {
  Value container = ax::make("VLAccessibilityElement");
  Value link = ax::alloc("VLAccessibilityLinkSubelement").send("initWithAccessibilityContainer:", container);
  link.send("setRange:", ax::QNRange{4, 7});
  EXPECT_EQ(link.send("range").rangeValue(), (ax::QNRange{4, 7}));
  EXPECT_TRUE(link.send("isAccessibilityElement").boolValue());
  EXPECT_TRUE(link.send("accessibilityContainer").isEqual(container));
  // Combining the bits loses the order in which they were written, so the order of the names comes
  // from traitNames itself.
  EXPECT_EQ(traitNames(kAXWebContentTrait | kAXRadioButtonTrait | kAXPopupButtonTrait | kAXTextAreaTrait |
                       kAXSecureTextFieldTrait),
            "webContent,radioButton,popupButton,textArea,secureTextField");
}

}  // namespace

namespace {

TEST_F(ViewloomTest, PointsConvertBetweenViewsAndHitTheirBounds) {
  Value outer = makeView("VLView", ax::makeRect(10, 20, 300, 300));
  Value inner = makeView("VLView", ax::makeRect(5, 5, 50, 40));
  addSubview(outer, inner);
  const ax::ZRPoint p = inner.send("convertPoint:fromView:", ax::ZRPoint{30, 25}, outer).pointValue();
  // Only the inner view's origin within the outer one counts: 30 - 5 is 25 and 25 - 5 is 20. The
  // outer view's own origin of 10,20 plays no part.
  EXPECT_EQ(p, (ax::ZRPoint{25, 20}));
  // The opposite direction has to restore the starting point, with a subview as the source.
  EXPECT_EQ(outer.send("convertPoint:fromView:", p, inner).pointValue(), (ax::ZRPoint{30, 25}));
  // Bounds include the left and top edges and exclude the right and bottom ones. With a width of
  // 50, x = 0 and x = 49 are inside while x = 50 is already outside.
  EXPECT_TRUE(inner.send("pointInside:withEvent:", ax::ZRPoint{0, 0}, Value()).boolValue());
  EXPECT_TRUE(inner.send("pointInside:withEvent:", ax::ZRPoint{49, 39}, Value()).boolValue());
  EXPECT_FALSE(inner.send("pointInside:withEvent:", ax::ZRPoint{50, 10}, Value()).boolValue());
  EXPECT_FALSE(inner.send("pointInside:withEvent:", ax::ZRPoint{-1, 10}, Value()).boolValue());
}

}  // namespace

namespace {

TEST_F(ViewloomTest, ScrollToVisibleMovesTheNearestScrollParent) {
  Value scroll = makeView("VLScrollView", makeRect(0, 0, 100, 100));
  Value content = makeView("VLView", makeRect(0, 0, 100, 1000));
  Value row = makeView("VLView", makeRect(0, 400, 100, 50));
  addSubview(scroll, content);
  addSubview(content, row);
  EXPECT_TRUE(row.send("_accessibilityScrollToVisible").boolValue());
  // The row ends at 400 + 50 = 450 and the scroll view shows 100, so 350 is the smallest offset
  // that reveals all of it. The content view in between doesn't scroll and is skipped.
  EXPECT_EQ(scroll.send("contentOffset").pointValue(), (ZRPoint{0, 350}));
  // The visible span from 350 to 450 covers the row exactly, so nothing moves, yet the answer is
  // still true.
  EXPECT_TRUE(row.send("_accessibilityScrollToVisible").boolValue());
  EXPECT_EQ(scroll.send("contentOffset").pointValue(), (ZRPoint{0, 350})) << "already visible";
  EXPECT_FALSE(makeView("VLView", {}).send("_accessibilityScrollToVisible").boolValue()) << "no scroll parent";
}

TEST_F(ViewloomTest, ScrollRectToVisibleAndWindowCoordinates) {
  Value window = makeView("VLView", makeRect(0, 0, 320, 480));
  Value scroll = makeView("VLScrollView", makeRect(0, 100, 320, 200));
  Value label = makeView("VLView", makeRect(10, 500, 100, 20));
  addSubview(window, scroll);
  addSubview(scroll, label);
  EXPECT_TRUE(label.send("_accessibilityWindow").isEqual(window));
  const Value element = ax::alloc("VLAccessibilityElement").send("initWithAccessibilityContainer:", label);
  EXPECT_TRUE(element.send("_accessibilityWindow").isEqual(window)) << "the container's window";
  const ZRRect onScreen = label.send("accessibilityFrame").rectValue();
  // The label is at 100 + 500 = 600 on screen. Taking away the scroll view's 100 gives 500 again;
  // the nil window stands for the coordinates that accessibilityFrame uses.
  EXPECT_EQ(scroll.send("convertRect:fromWindow:", onScreen, Value()).rectValue(), makeRect(10, 500, 100, 20));
  scroll.send("scrollRectToVisible:animated:", makeRect(10, 500, 100, 20), false);
  // The target lies below the visible area, so its bottom edge is aligned: 500 + 20 - 200 = 320.
  // Horizontally it already fits and x stays 0.
  EXPECT_EQ(scroll.send("contentOffset").pointValue(), (ZRPoint{0, 320}));
  // Now the target lies above the visible span of 320 to 520, so its top edge is aligned and the
  // offset returns to 0.
  scroll.send("scrollRectToVisible:animated:", makeRect(0, 0, 10, 10), false);
  EXPECT_EQ(scroll.send("contentOffset").pointValue(), (ZRPoint{0, 0}));
}

TEST_F(ViewloomTest, ScrollAndTableDefaultsForAssistiveTechnologies) {
  Value table = makeView("VLTableView", {});
  // Without a header the answer is nil and not an empty array; with one, it is an array holding
  // just that view.
  EXPECT_TRUE(table.send("_accessibilitySupplementaryHeaderViews").isNil());
  Value header = makeView("VLView", {});
  table.send("setTableHeaderView:", header);
  EXPECT_EQ(arrayItems(table.send("_accessibilitySupplementaryHeaderViews")), (std::vector<Value>{header}));
  table.send("_accessibilitySetVisibleContentInset:", VLEdgeInsets{10, 0, 20, 0});
  EXPECT_EQ(table.send("_accessibilityVisibleContentInset").insetsValue(), (VLEdgeInsets{10, 0, 20, 0}));

  Value collection = makeView("VLCollectionView", {});
  // Four different numbers, so a mix-up between the edges would show.
  collection.send("setContentInset:", VLEdgeInsets{5, 1, 2, 3});
  EXPECT_EQ(collection.send("_accessibilityContentInset").insetsValue(), (VLEdgeInsets{5, 1, 2, 3}));
  EXPECT_TRUE(arrayItems(collection.send("_accessibilityOtherCollectionViewItems")).empty());

  Value controller = make("VLViewController");
  // Each send asks for the guide anew, so the length survives only if the controller hands out the
  // same guide every time. The bottom guide must stay at 0.
  controller.send("topLayoutGuide").send("setLength:", 64.0);
  EXPECT_EQ(controller.send("topLayoutGuide").send("length").doubleValue(), 64.0);
  EXPECT_EQ(controller.send("bottomLayoutGuide").send("length").doubleValue(), 0.0);

  Value path = AXSafeClassFromString("QNIndexPath").send("indexPathForRow:inSection:", 3, 1);
  EXPECT_EQ(path.send("row").integerValue(), 3);
  // Row and item are two names for the same index.
  EXPECT_EQ(path.send("item").integerValue(), 3);
  EXPECT_EQ(path.send("section").integerValue(), 1);
}

}  // namespace
