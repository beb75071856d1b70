#include "platform/viewloom/Bars.h"
#include "platform/viewloom/Viewloom.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/Safe.h"

#include <gtest/gtest.h>

namespace {

using namespace ax;

class BarsTest : public ::testing::Test {
 protected:
  BarsTest() { vl::ensureRegistered(); }
  ScopedRuntime fRuntime;
};

TEST_F(BarsTest, ControlsHoldTheirTargetsWeaklyAndAnswerThemAsASet) {
  Value button = vl::makeView("VLButton", {});
  Value kept = make("QNObject");
  {
    Value gone = make("QNObject");
    button.send("addTarget:action:forControlEvents:", kept, Value::selector("tap:"), vl::kControlEventActivated);
    button.send("addTarget:action:forControlEvents:", kept, Value::selector("other:"), vl::kControlEventActivated);
    button.send("addTarget:action:forControlEvents:", gone, Value::selector("tap:"), vl::kControlEventActivated);
    EXPECT_EQ(button.send("allTargets").send("count").unsignedValue(), 2u);
  }
  Value targets = button.send("allTargets");
  EXPECT_TRUE(targets.isKindOfClass("QNSet"));
  EXPECT_EQ(targets.send("count").unsignedValue(), 1u);
  EXPECT_EQ(targets.send("anyObject"), kept);
  button.send("removeTarget:action:forControlEvents:", Value(), Value(), uint64_t{0});
  EXPECT_TRUE(button.send("allTargets").send("anyObject").isNil());
}

TEST_F(BarsTest, ToolbarsItemsButtonsImagesAndStandardColours) {
  Value custom = vl::makeView("VLButton", {});
  Value item = make("VLBarButtonItem", "initWithCustomView:", {custom});
  item.send("setTag:", int64_t{7});
  Value toolbar = vl::makeView("VLToolbar", {});
  toolbar.send("setItems:animated:", makeArray({item}), false);
  EXPECT_EQ(arrayItems(toolbar.send("items")).front().send("customView"), custom);

  Value toolButton = vl::makeView("VLToolbarButton", {});
  toolButton.send("setTitle:", "Done");
  EXPECT_EQ(toolButton.send("accessibilityLabel").stringOr(), "Done");
  EXPECT_EQ(toolButton.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitButton);

  Value image = make("VLImage");
  custom.send("setImage:forState:", image, vl::kControlStateDefault);
  custom.send("setImage:forState:", make("VLImage"), uint64_t{4});
  EXPECT_EQ(custom.send("imageForState:", vl::kControlStateDefault), image);
  EXPECT_EQ(custom.send("imageView").send("image"), image);
  EXPECT_TRUE(custom.send("imageForState:", uint64_t{1}).isNil());

  const Value color = AXSafeClassFromString("VLColor");
  EXPECT_EQ(vl::AXColorStringForColor(color.send("whiteColor"), 0), "white");
  EXPECT_EQ(vl::AXColorStringForColor(color.send("blackColor"), 0), "black");
  EXPECT_FALSE(toolbar.send("shouldGroupAccessibilityChildren").boolValue());
  toolbar.send("setShouldGroupAccessibilityChildren:", true);
  EXPECT_TRUE(toolbar.send("shouldGroupAccessibilityChildren").boolValue());

  Value font = make("VLFont");
  font.send("setFamilyName:", "DejaVu Sans");
  EXPECT_EQ(font.send("familyName").stringOr(), "DejaVu Sans");
}

}  // namespace
