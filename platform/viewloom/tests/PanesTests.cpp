#include "platform/viewloom/Panes.h"
#include "platform/viewloom/Viewloom.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Strings.h"

#include <gtest/gtest.h>

namespace {

using namespace ax;
using namespace vl;

class PaneSupportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vl::ensureRegistered();
    vl::registerClasses(fRuntime.runtime());
  }
  ScopedRuntime fRuntime;
};

TEST_F(PaneSupportTest, PointsConvertIntoAnotherViewsCoordinates) {
  const Value root = makeView("VLView", makeRect(0, 0, 200, 200));
  const Value box = makeView("VLView", makeRect(50, 50, 100, 100));
  const Value inner = makeView("VLView", makeRect(10, 10, 20, 20));
  addSubview(root, box);
  addSubview(box, inner);
  EXPECT_EQ(inner.send("convertPoint:toView:", ZRPoint{1, 2}, root).pointValue(), (ZRPoint{61, 62}));
  EXPECT_EQ(root.send("convertPoint:toView:", ZRPoint{61, 62}, inner).pointValue(), (ZRPoint{1, 2}));
}

TEST_F(PaneSupportTest, DescendantsAreVisitedDepthFirstAndOrderedByGeometry) {
  const Value root = makeView("VLView", makeRect(0, 0, 300, 300));
  const Value a = makeView("VLView", makeRect(0, 100, 50, 20));
  const Value a1 = makeView("VLView", makeRect(0, 0, 10, 10));
  const Value b = makeView("VLView", makeRect(0, 0, 50, 20));
  addSubview(root, a);
  addSubview(a, a1);
  addSubview(root, b);
  std::vector<Value> seen;
  root.send("_enumerateDescendentViews:", makeBlock([&](const Args& args) -> Value {
              seen.push_back(args.at(0));
              return {};
            }));
  EXPECT_EQ(seen, (std::vector<Value>{a, a1, b}));
  EXPECT_EQ(a.send("accessibilityCompareGeometry:", b).integerValue(), 1);   // lower on screen
  EXPECT_EQ(b.send("accessibilityCompareGeometry:", a).integerValue(), -1);
  const Value right = makeView("VLView", makeRect(60, 100, 50, 20));
  EXPECT_EQ(a.send("accessibilityCompareGeometry:", right).integerValue(), -1);  // same row, further left
  EXPECT_EQ(a.send("accessibilityCompareGeometry:", a).integerValue(), 0);
}

TEST_F(PaneSupportTest, ElementBoundsAreInTheContainersCoordinates) {
  const Value view = makeView("VLView", makeRect(10, 20, 300, 100));
  const Value element = make("VLAccessibilityElement", "initWithAccessibilityContainer:", {view});
  EXPECT_EQ(element.send("accessibilityFrame").rectValue(), ZRRect{});
  element.send("setBounds:", makeRect(50, 0, 50, 100));
  EXPECT_EQ(element.send("bounds").rectValue(), makeRect(50, 0, 50, 100));
  EXPECT_EQ(element.send("accessibilityFrame").rectValue(), makeRect(60, 20, 50, 100));
  element.send("setAccessibilityFrame:", makeRect(1, 2, 3, 4));
  EXPECT_EQ(element.send("accessibilityFrame").rectValue(), makeRect(1, 2, 3, 4));
}

TEST_F(PaneSupportTest, AnAggregateElementIsFramedByTheElementsItStandsFor) {
  const Value a = makeView("VLLabel", makeRect(10, 10, 50, 20));
  const Value b = makeView("VLLabel", makeRect(10, 40, 80, 20));
  const Value aggregate = ax::make("VLAccessibilityAggregateElement", "initWithAccessibilityContainer:representedElements:",
                                   {a, ax::makeArray({a, b})});
  EXPECT_EQ(aggregate.send("accessibilityContainer"), a);
  EXPECT_EQ(arrayItems(aggregate.send("representedElements")), (std::vector<Value>{a, b}));
  EXPECT_EQ(aggregate.send("accessibilityFrame").rectValue(), makeRect(10, 10, 80, 50));
}

TEST_F(PaneSupportTest, LabelsCarryAttributedTextAndTablesAFooter) {
  const Value label = makeView("VLLabel", ZRRect{});
  EXPECT_TRUE(label.send("attributedText").isNil());
  label.send("setText:", "plain");
  EXPECT_EQ(plainText(label.send("attributedText")), "plain");
  auto text = AXAttributedString::make("日本語");
  text->setAttribute(kZHLanguageAttributeName, "ja");
  label.send("setAttributedText:", Value(text));
  EXPECT_EQ(label.send("text"), Value("日本語"));
  EXPECT_EQ(label.send("attributedText").as<AXAttributedString>()->attributeForWholeString(kZHLanguageAttributeName),
            Value("ja"));

  const Value table = makeView("VLTableView", ZRRect{});
  EXPECT_TRUE(table.send("_accessibilitySupplementaryFooterViews").isNil());
  table.send("setTableFooterView:", label);
  EXPECT_EQ(arrayItems(table.send("_accessibilitySupplementaryFooterViews")), std::vector<Value>{label});
  const Value cell = make("VLTableViewCell");
  EXPECT_EQ(cell.send("_imageView:", false), cell.send("imageView"));
  EXPECT_FALSE(_AXSAutomationEnabled());
}

}  // namespace
