#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

namespace {

using namespace ax;

// The ringtone kit's picker: recolouring a row shows the checkmark image in
// the chosen row's image view.
class ChimepickTest : public testkit::PluginTest {
 protected:
  // Call this before loadBundle, which needs the host classes to exist. The base class is a
  // parameter so that a test can make the kind-of-class check fail.
  void defineHost(std::string_view controllerBase = "VLTableViewController") {
    ClassBuilder("ZGPickerDividerTableViewCell", "VLTableViewCell");
    ClassBuilder("ZGTonePickerViewController", controllerBase)
        .method("_configureTextColorOfLabelInCell:shouldTintText:checked:", "void(object, bool, bool)", [](Call& c) -> Value {
          // Like the host, this changes the image only; no trait is set here, so a selected trait
          // seen in a test comes from the category.
          c.arg(0).send("imageView").send("setImage:", c.arg(2).boolValue() ? make("VLImage") : Value());
          return {};
        });
  }

  Value cell(std::string_view cls, std::string_view title, const ZRRect& frame) {
    Value cell = make(cls, "initWithStyle:reuseIdentifier:", {0, "Tone"});
    cell.send("setFrame:", frame);
    cell.send("textLabel").send("setText:", title);
    return cell;
  }
};

TEST_F(ChimepickTest, TheSelectedTraitFollowsTheCheckmarkEachTimeARowIsRecoloured) {
  defineHost();
  loadBundle("Chimepick");
  Value controller = make("ZGTonePickerViewController");
  Value row = cell("VLTableViewCell", "Chime", makeRect(0, 0, 320, 44));
  // A trait unrelated to selection is set first, to show that the update keeps the other bits both
  // when it adds the selected one and when it removes it.
  row.send("setAccessibilityTraits:", vl::VLAccessibilityTraitButton);
  controller.send("_configureTextColorOfLabelInCell:shouldTintText:checked:", row, false, true);
  EXPECT_EQ(row.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitButton | vl::VLAccessibilityTraitSelected);
  // The tint argument is flipped along with the checked one, and the trait goes with checked:
  // false, true selected the row, and true, false clears it.
  controller.send("_configureTextColorOfLabelInCell:shouldTintText:checked:", row, true, false);
  EXPECT_EQ(row.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitButton);
}

TEST_F(ChimepickTest, LoadingInformationMarksTheVisibleRowsAndDividersAreSpacers) {
  defineHost();
  loadBundle("Chimepick");
  Value controller = make("ZGTonePickerViewController");
  Value table = controller.send("tableView");
  table.send("setFrame:", makeRect(0, 64, 320, 400));
  Value chosen = cell("VLTableViewCell", "Chime", makeRect(0, 0, 320, 44));
  Value divider = cell("ZGPickerDividerTableViewCell", "", makeRect(0, 44, 320, 20));
  Value other = cell("VLTableViewCell", "Bell", makeRect(0, 64, 320, 44));
  // The image is set directly, without the recolouring method, so the selected trait can come only
  // from the load below.
  chosen.send("imageView").send("setImage:", make("VLImage"));
  for (const Value& c : {chosen, divider, other}) vl::addSubview(table, c);
  // The load method walks visibleCells, so the rows are given to the table there as well as being
  // added as subviews.
  table.send("setVisibleCells:", makeArray({chosen, divider, other}));

  controller.send("_accessibilityLoadAccessibilityInformation");
  // Frames come out offset by the table's origin at y 64: the divider at 44 shows as 108 and the
  // last row at 64 shows as 128.
  EXPECT_EQ(testkit::dumpElementTree(table),
            "VLTableViewCell \"Chime\" traits=selected frame={0, 64, 320, 44}\n"
            "ZGPickerDividerTableViewCell \"\" traits=spacer frame={0, 108, 320, 20}\n"
            "VLTableViewCell \"Bell\" traits=none frame={0, 128, 320, 44}\n");
}

TEST_F(ChimepickTest, AControllerThatIsNoTableViewControllerLeavesCellsAsTheHostMadeThem) {
  defineHost("VLViewController");
  // The plain controller base is given a tableView of its own, so the table and its row can be
  // reached by key and it is the class of the controller that keeps the row unmarked.
  ClassBuilder("ZGTonePickerViewController").property("tableView", "VLTableView");
  loadBundle("Chimepick");
  ASSERT_EQ(manager().failures().size(), 1u);
  EXPECT_EQ(manager().failures()[0].check, "ZGTonePickerViewController is a kind of VLTableViewController");

  Value controller = make("ZGTonePickerViewController");
  Value table = vl::makeView("VLTableView", {});
  Value chosen = cell("VLTableViewCell", "Chime", {});
  chosen.send("imageView").send("setImage:", make("VLImage"));
  table.send("setVisibleCells:", makeArray({chosen}));
  controller.send("setTableView:", table);
  controller.send("_accessibilityLoadAccessibilityInformation");
  // The row does show an image, so on a proper table view controller it would have been selected.
  EXPECT_EQ(chosen.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitNone);
}

TEST_F(ChimepickTest, FailoverGlueInitializesOnceAndNamesNoFurtherBundles) {
  defineHost();
  loadBundle("Chimepick");
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Chimepick AX Bundle");
  EXPECT_EQ(manager().passes()[0].installed,
            (std::vector<std::string>{"ZGPickerDividerTableViewCellAccessibility", "ZGTonePickerViewControllerAccessibility"}));
  Value glue = AXSafeClassFromString("AXChimepickGlue");
  EXPECT_TRUE(glue.respondsToSelector("accessibilityBundles"));
  EXPECT_TRUE(glue.send("accessibilityBundles").isNil());
  // loadBundle has already initialized the bundle once; this second request must not start another
  // validation pass.
  glue.send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);
}

}  // namespace
