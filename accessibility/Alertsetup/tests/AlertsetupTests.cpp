#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

// The notification options pane.
class AlertsetupTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("NotificationCell", "VLTableViewCell");
    ClassBuilder("AlertDeliveryLocationView", "VLView")
        .variable("_typeLabel", "VLLabel")
        .property("selected", "bool")
        .property("type", "uint64");
    ClassBuilder("AlertDeliveryTypeCell", "VLTableViewCell");
    loadBundle("Alertsetup");
  }
  static Value location(uint64_t type, bool selected) {
    Value view = vl::makeView("AlertDeliveryLocationView", makeRect(0, 0, 100, 120));
    Value label = vl::makeView("VLLabel", ZRRect{});
    label.send("setText:", "Type label");
    view.object()->setVariable("_typeLabel", label);
    view.send("setType:", type);
    view.send("setSelected:", selected);
    return view;
  }
};

TEST_F(AlertsetupTest, TheHostPassesEveryCheck) { EXPECT_TRUE(manager().failures().empty()); }

TEST_F(AlertsetupTest, EveryInitializationValidatesAndInstallsAgain) {
  EXPECT_EQ(manager().performValidationsCount(), 1u);
  Value(Runtime::current().findClass("AXNotificationSettingsGlue")).send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 2u);
  EXPECT_TRUE(manager().isInstalled("AlertDeliveryTypeCellAccessibility"));
}

TEST_F(AlertsetupTest, AlertLocationsAreSelectableButtons) {
  struct Case {
    uint64_t type;
    bool selected;
    const char* expected;
  };
  for (const Case& k : std::vector<Case>{
           {2, true, "AlertDeliveryLocationView \"Banners\" traits=button,selected frame={0, 0, 100, 120}\n"},
           {0, false, "AlertDeliveryLocationView \"Lock Screen\" traits=button frame={0, 0, 100, 120}\n"},
           {1, false, "AlertDeliveryLocationView \"History\" traits=button frame={0, 0, 100, 120}\n"},
           {7, false, "AlertDeliveryLocationView \"\" traits=button frame={0, 0, 100, 120}\n"}}) {
    SCOPED_TRACE(k.type);
    const Value view = location(k.type, k.selected);
    EXPECT_EQ(testkit::dumpElementTree(view), k.expected);
    EXPECT_EQ(view.send("accessibilityIdentifier"), Value("Type label"));
  }
  // A missing type reads as the lock screen.
  const Value untyped = hostObject("AlertDeliveryLocationView");
  EXPECT_EQ(plainText(untyped.send("accessibilityLabel")), "Lock Screen");
}

TEST_F(AlertsetupTest, ANotificationRowIsSelectedByItsBlueCheckMark) {
  const Value cell = make("NotificationCell");
  EXPECT_FALSE(cell.send("isAccessibilityElement").boolValue());
  const Value image = make("VLImage");
  cell.send("imageView").send("setImage:", image);
  EXPECT_EQ(cell.send("accessibilityTraits").unsignedValue() & vl::VLAccessibilityTraitSelected, 0u);
  image.send("accessibilitySetIdentification:", "VLPreferencesBlueCheckmark");
  EXPECT_NE(cell.send("accessibilityTraits").unsignedValue() & vl::VLAccessibilityTraitSelected, 0u);
  image.send("accessibilitySetIdentification:", "VLPreferencesGrayCheck");
  EXPECT_EQ(cell.send("accessibilityTraits").unsignedValue() & vl::VLAccessibilityTraitSelected, 0u);

  const Value typeCell = make("AlertDeliveryTypeCell");
  EXPECT_FALSE(typeCell.send("isAccessibilityElement").boolValue());
  EXPECT_TRUE(typeCell.send("accessibilityLabel").isNil());
}

}  // namespace
