#include "platform/viewloom/Elements.h"
#include "platform/viewloom/Viewloom.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Storage.h"

#include <gtest/gtest.h>

namespace {

using namespace ax;
using namespace vl;

class ElementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vl::ensureRegistered();
    vl::registerClasses(fRuntime.runtime());
  }
  static Value label(const char* text, ZRRect frame) {
    Value l = makeView("VLLabel", frame);
    l.send("setText:", text);
    return l;
  }
  ScopedRuntime fRuntime;
};

TEST_F(ElementsTest, UserDefinedAttributesAreOnlyWhatWasSet) {
  Value view = makeView("VLView", makeRect(0, 0, 10, 10));
  EXPECT_TRUE(view.send("accessibilityUserDefinedFrame").isNil());
  EXPECT_TRUE(view.send("accessibilityUserDefinedLabel").isNil());
  view.send("setAccessibilityFrame:", makeRect(1, 2, 3, 4));
  view.send("setAccessibilityLabel:", "Set");
  EXPECT_EQ(view.send("accessibilityUserDefinedFrame").rectValue(), makeRect(1, 2, 3, 4));
  EXPECT_EQ(view.send("accessibilityUserDefinedLabel").stringOr(), "Set");
}

TEST_F(ElementsTest, AncestorsByAccessibilityParentAndBySuperview) {
  Value outer = makeView("VLScrollView", makeRect(0, 0, 100, 100));
  Value inner = makeView("VLView", makeRect(0, 0, 50, 50));
  addSubview(outer, inner);
  Value element = make("VLAccessibilityElement", "initWithAccessibilityContainer:", {inner});
  EXPECT_TRUE(element.send("_accessibilityAncestorIsKindOf:", "VLScrollView").isEqual(outer));
  EXPECT_TRUE(element.send("_accessibilityAncestorIsKindOf:", Value(fRuntime->findClass("VLView"))).isEqual(inner));
  EXPECT_TRUE(element.send("_accessibilityAncestorIsKindOf:", "VLTableView").isNil());
  EXPECT_TRUE(inner.send("_accessibilityViewAncestorIsKindOf:", "VLScrollView").isEqual(outer));
  EXPECT_TRUE(outer.send("_accessibilityViewAncestorIsKindOf:", "VLScrollView").isNil()) << "itself excluded";
}

TEST_F(ElementsTest, SortedElementsWithinGoTopToBottomThenLeftToRight) {
  Value root = makeView("VLView", makeRect(0, 0, 300, 300));
  Value group = makeView("VLView", makeRect(0, 100, 300, 100));
  addSubview(root, label("bottom", makeRect(0, 250, 10, 10)));
  addSubview(root, group);
  addSubview(group, label("right", makeRect(200, 0, 10, 10)));
  addSubview(group, label("left", makeRect(0, 0, 10, 10)));
  Value hidden = label("hidden", makeRect(0, 0, 10, 10));
  hidden.send("setHidden:", true);
  addSubview(root, hidden);
  std::vector<std::string> texts;
  for (const Value& e : arrayItems(root.send("_accessibilitySortedElementsWithin")))
    texts.push_back(e.send("accessibilityLabel").stringOr());
  EXPECT_EQ(texts, (std::vector<std::string>{"left", "right", "bottom"}));
  EXPECT_EQ(arrayItems(makeView("VLView", {}).send("_accessibilitySortedElementsWithin")).size(), 0u);
}

TEST_F(ElementsTest, ElementCountProtocolFollowsTheElementList) {
  Value object = make("QNObject");
  EXPECT_EQ(object.send("accessibilityElementCount").integerValue(), kNotFoundIndex);
  EXPECT_TRUE(object.send("accessibilityElementAtIndex:", 0).isNil());
  Value a = make("QNObject"), b = make("QNObject");
  object.send("setAccessibilityElements:", makeArray({a, b}));
  EXPECT_EQ(object.send("accessibilityElementCount").integerValue(), 2);
  EXPECT_TRUE(object.send("accessibilityElementAtIndex:", 1).isEqual(b));
  EXPECT_TRUE(object.send("accessibilityElementAtIndex:", 2).isNil());
  EXPECT_EQ(object.send("indexOfAccessibilityElement:", b).integerValue(), 1);
  EXPECT_EQ(object.send("indexOfAccessibilityElement:", make("QNObject")).integerValue(), kNotFoundIndex);
}

TEST_F(ElementsTest, UnregisterDropsFocusAndClearChildrenDropsTheCache) {
  Value element = make("VLAccessibilityElement");
  setFocusedElement(VLAccessibilityNotificationReadwellIdentifier, element);
  element.send("_accessibilityUnregister");
  EXPECT_TRUE(VLAccessibilityFocusedElement(VLAccessibilityNotificationReadwellIdentifier).isNil());
  EXPECT_TRUE(element.send("_accessibilityIsUnregistered").boolValue());

  Value cell = makeView("VLTableViewCell", {});
  _accessibilitySetRetainedValue(cell, makeArray({element}), kVLAccessibilityStorageKeyChildren);
  cell.send("_accessibilityClearChildren");
  EXPECT_TRUE(_accessibilityValueForKey(cell, kVLAccessibilityStorageKeyChildren).isNil());
  cell.send("_setAccessibilityServesAsFirstElement:", true);
  EXPECT_TRUE(cell.send("_accessibilityServesAsFirstElement").boolValue());
}

TEST_F(ElementsTest, HitTestFindsTheFrontMostElementUnderThePoint) {
  Value root = makeView("VLView", makeRect(10, 10, 200, 200));
  Value back = label("back", makeRect(0, 0, 100, 100));
  Value front = label("front", makeRect(50, 50, 100, 100));
  addSubview(root, back);
  addSubview(root, front);
  EXPECT_TRUE(root.send("_accessibilityHitTest:withEvent:", ZRPoint{60, 60}, Value()).isEqual(front));
  EXPECT_TRUE(root.send("_accessibilityHitTest:withEvent:", ZRPoint{20, 20}, Value()).isEqual(back));
  EXPECT_TRUE(root.send("_accessibilityHitTest:withEvent:", ZRPoint{190, 20}, Value()).isNil());
  EXPECT_TRUE(root.send("_accessibilityHitTest:withEvent:", ZRPoint{300, 20}, Value()).isNil());
}

TEST_F(ElementsTest, PointPathsBoundTheirPointsAndArcsTheirCircle) {
  Value path = Value(fRuntime->findClass("VLBezierPath")).send("bezierPath");
  EXPECT_EQ(path.send("bounds").rectValue(), ZRRect{});
  path.send("moveToPoint:", ZRPoint{10, 40});
  path.send("addLineToPoint:", ZRPoint{30, 5});
  path.send("addLineToPoint:", ZRPoint{-5, 20});
  path.send("closePath");
  EXPECT_EQ(path.send("bounds").rectValue(), makeRect(-5, 5, 35, 35));
  EXPECT_EQ(arrayItems(path.send("points")).size(), 3u);
  EXPECT_TRUE(path.send("isClosed").boolValue());

  Value arc = Value(fRuntime->findClass("VLBezierPath"))
                  .send("bezierPathWithArcCenter:radius:startAngle:endAngle:clockwise:", ZRPoint{50, 50}, 20.0, 0.0,
                        6.283185307179586, true);
  EXPECT_EQ(arc.send("bounds").rectValue(), makeRect(30, 30, 40, 40));
  EXPECT_EQ(arc.send("kind").stringOr(), "arc");
}

TEST_F(ElementsTest, PointsFromTextAndContainment) {
  EXPECT_EQ(ZRPointFromString("{12.5, -3}"), (ZRPoint{12.5, -3}));
  EXPECT_EQ(ZRPointFromString("{1,2}"), (ZRPoint{1, 2}));
  EXPECT_EQ(ZRPointFromString("12, 3"), ZRPoint{});
  EXPECT_EQ(ZRPointFromString("{1, 2"), ZRPoint{});
  const ZRRect r = makeRect(0, 0, 10, 10);
  EXPECT_TRUE(rectContains(r, {0, 0}));
  EXPECT_FALSE(rectContains(r, {10, 5}));
  EXPECT_FALSE(rectContains(r, {5, 10}));
}

}  // namespace
