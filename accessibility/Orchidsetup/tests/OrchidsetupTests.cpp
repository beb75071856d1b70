/*
 * Loads the Orchidsetup plug-in over fake settings controllers and checks its glue and its three
 * categories. SetUp defines the hosts before it loads the bundle, so a test starts with the
 * categories in place. The tests then send host messages and read the results from the validation
 * manager, the recorded notifications or the weight page's table.
 */
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Basekit.h"

namespace {

using namespace ax;

// The workout-partner settings pane and its weight page.
class OrchidsetupTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    // The fake methods do nothing, so a notification recorded in a test comes from the category
    // and not from the host.
    ClassBuilder("StridonSettingsController", "VLViewController")
        .method("showPowerSongPicker:", "void(object)", [](Call&) -> Value { return {}; })
        .method("dismissModalViewControllerAnimated:", "void(bool)", [](Call&) -> Value { return {}; });
    ClassBuilder("StridonSettingsWeightController", "VLViewController")
        .variable("_promptLabel", "VLLabel")
        .variable("_weightPicker", "VLView")
        .method("loadView", "void()", [](Call& c) -> Value {
          // The page's view is itself a table, which is what the category marks after layout.
          c.self().send("setView:", vl::makeView("VLTableView", makeRect(0, 0, 320, 480)));
          return {};
        })
        .method("_layoutViews", "void()", [](Call&) -> Value { return {}; });
    loadBundle("Orchidsetup");
  }
};

TEST_F(OrchidsetupTest, TheHostPassesEveryCheckAndTheGlueIsKept) {
  EXPECT_TRUE(manager().failures().empty());
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Stridon+Settings");
  EXPECT_EQ(manager().passes()[0].overrideProcessName, "Stridon+Settings");
  // Loading has already run the validations once; a second init message must leave the count at 1.
  Value(Runtime::current().findClass("AXOrchidsetup")).send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);
}

TEST_F(OrchidsetupTest, OpeningAndClosingASubScreenAnnouncesAScreenChange) {
  const Value settings = make("StridonSettingsController");
  settings.send("showPowerSongPicker:", Value());
  settings.send("dismissModalViewControllerAnimated:", true);
  // One notification for opening and one for closing, each without an argument.
  ASSERT_EQ(events().notifications.size(), 2u);
  for (const auto& posted : events().notifications) {
    EXPECT_EQ(posted.notification, vl::VLAccessibilityScreenChangedNotification);
    EXPECT_TRUE(posted.argument.isNil());
  }
}

TEST_F(OrchidsetupTest, TheWeightTableReadsThePromptAndPickerAsHeaderAndFooter) {
  const Value page = make("StridonSettingsWeightController");
  const Value prompt = vl::makeView("VLLabel", ZRRect{});
  const Value picker = vl::makeView("VLView", ZRRect{});
  page.object()->setVariable("_promptLabel", prompt);
  page.object()->setVariable("_weightPicker", picker);
  page.send("_layoutViews");
  // The same table serves both layouts, so its mark and stored views carry over from the first to
  // the second.
  const Value table = page.send("view");
  EXPECT_EQ(arrayItems(table.send("_accessibilitySupplementaryHeaderViews")), std::vector<Value>{prompt});
  EXPECT_EQ(arrayItems(table.send("_accessibilitySupplementaryFooterViews")), std::vector<Value>{picker});

  // Without a stored picker: an empty answer.
  page.object()->setVariable("_weightPicker", Value());
  // The table holds its own reference to the picker, so clearing the page's variable is not
  // enough: only another layout replaces the stored value with nil.
  page.send("_layoutViews");
  EXPECT_TRUE(table.send("_accessibilitySupplementaryFooterViews").isKindOfClass("QNArray"));
  EXPECT_TRUE(arrayItems(table.send("_accessibilitySupplementaryFooterViews")).empty());

  // Any other table keeps the toolkit's answers.
  const Value other = vl::makeView("VLTableView", ZRRect{});
  const Value header = vl::makeView("VLView", ZRRect{});
  other.send("setTableHeaderView:", header);
  EXPECT_EQ(arrayItems(other.send("_accessibilitySupplementaryHeaderViews")), std::vector<Value>{header});
  // An unmarked table without a footer answers nil, whereas a marked one answers an empty array.
  EXPECT_TRUE(other.send("_accessibilitySupplementaryFooterViews").isNil());
}

}  // namespace
