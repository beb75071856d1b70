#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Panes.h"

#include <filesystem>
#include <string>

namespace {

using namespace ax;

// The disk-use pane's rows. The settings framework's accessibility strings
// come from a fixture bundle in place of the real one.
class DiskusageTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("JVStorageTableCell", "VLTableViewCell")
        .variable("_titleLabel", "VLLabel")
        .variable("_infoLabel", "VLLabel")
        .variable("_sizeLabel", "VLLabel")
        .property("infoHidden", "bool");
    ClassBuilder("JVStorageAppHeaderCell", "VLTableViewCell")
        .variable("_titleLabel", "VLLabel")
        .variable("_vendorLabel", "VLLabel")
        .variable("_infoLabel", "VLLabel");
    ClassBuilder("JVStorageAppCell", "VLTableViewCell")
        .variable("_titleLabel", "VLLabel")
        .variable("_sizeLabel", "VLLabel")
        .variable("_infoLabel", "VLLabel");
    ClassBuilder("JVStorageTipCell", "VLTableViewCell")
        .variable("_titleLabel", "VLLabel")
        .variable("_progressLabel", "VLLabel")
        .variable("_enableButton", "VLButton")
        .variable("_spinner", "VLActivityIndicatorView")
        .variable("_checkIconView", "VLImageView")
        .variable("_percent", "float")
        .method("accessibilityValue", "object()", [](Call&) -> Value { return "host value"; })
        .method("accessibilityHint", "object()", [](Call&) -> Value { return "host hint"; });
    ClassBuilder("JVStorageTipInfoCell", "VLTableViewCell").variable("_infoLabel", "VLLabel");
    ClassBuilder("JVStorageItemCell", "VLTableViewCell")
        .variable("_titleLabel", "VLLabel")
        .variable("_infoLabel", "VLLabel")
        .variable("_size", "int64");
    loadBundle("Diskusage");
    useFixtureBundles();
  }

  // The fixture bundles directory beside this file.
  static void useFixtureBundles() {
    AXSystemSetAccessibilityBundlesDirectoryPath((sourceFolder(__FILE__) / "fixtures").string());
  }

  static Value label(const char* text, ZRRect frame = {}) {
    Value l = vl::makeView("VLLabel", frame);
    l.send("setText:", text);
    return l;
  }

  // A tip row with its subviews laid out in a 320 x 60 row.
  Value tipCell() {
    Value cell = vl::makeView("JVStorageTipCell", makeRect(0, 100, 320, 60));
    Value button = vl::makeView("VLButton", makeRect(240, 15, 60, 30));
    Value spinner = vl::makeView("VLView", makeRect(250, 20, 20, 20));
    Value check = vl::makeView("VLImageView", makeRect(260, 20, 20, 20));
    Value title = label("Free Up Space");
    Value progress = label("Save 1.2 GB");
    for (const Value& v : {title, progress, button, spinner, check}) vl::addSubview(cell, v);
    auto* o = cell.object().get();
    o->setVariable("_titleLabel", title);
    o->setVariable("_progressLabel", progress);
    o->setVariable("_enableButton", button);
    o->setVariable("_spinner", spinner);
    o->setVariable("_checkIconView", check);
    return cell;
  }
};

TEST_F(DiskusageTest, TheHostPassesEveryCheck) { EXPECT_TRUE(manager().failures().empty()); }

TEST_F(DiskusageTest, ATipRowFollowsItsEnableButtonAndCheckMark) {
  struct Case {
    const char* state;
    bool buttonHidden;
    bool checkHidden;
    const char* value;
    const char* hint;
    bool button;
  };
  const std::vector<Case> cases = {
      {"offered", false, true, "Not enabled", "Double tap to enable.", true},
      {"applied", true, false, "Enabled", "This recommendation is in use.", false},
      {"applying", true, true, "host value", "host hint", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.state);
    const Value cell = tipCell();
    cell.object()->variable("_enableButton").send("setHidden:", k.buttonHidden);
    cell.object()->variable("_checkIconView").send("setHidden:", k.checkHidden);
    EXPECT_EQ(plainText(cell.send("accessibilityLabel")), "Free Up Space, Save 1.2 GB");
    EXPECT_EQ(plainText(cell.send("accessibilityValue")), k.value);
    EXPECT_EQ(plainText(cell.send("accessibilityHint")), k.hint);
    EXPECT_EQ((cell.send("accessibilityTraits").unsignedValue() & vl::VLAccessibilityTraitButton) != 0, k.button);
    // Always at the enable button's centre, also while it is hidden.
    EXPECT_EQ(cell.send("accessibilityActivationPoint").pointValue(), (ZRPoint{270, 130}));
  }
}

TEST_F(DiskusageTest, WithoutTheSettingsFrameworkBundleTheTipTextsAreEmpty) {
  AXSystemSetAccessibilityBundlesDirectoryPath("/nonexistent-bundles");
  const Value cell = tipCell();
  cell.object()->variable("_checkIconView").send("setHidden:", true);
  EXPECT_TRUE(cell.send("accessibilityValue").isNil());
  EXPECT_TRUE(cell.send("accessibilityHint").isNil());
}

TEST_F(DiskusageTest, TheCheckMarkIsAnElementOnlyForTheTestingAgent) {
  for (bool automation : {false, true}) {
    SCOPED_TRACE(automation ? "automation" : "no automation");
    vl::AutomationState::shared().enabled = automation;
    const Value cell = tipCell();
    cell.send("_accessibilityLoadAccessibilityInformation");
    EXPECT_EQ(cell.object()->variable("_checkIconView").send("isAccessibilityElement").boolValue(), automation);
  }
  const Value cell = tipCell();
  cell.object()->variable("_enableButton").send("setHidden:", true);
  cell.object()->setVariable("_progressLabel", Value());
  const auto* o = cell.object().get();
  EXPECT_EQ(arrayItems(cell.send("_accessibilityUserTestingChildren")),
            (std::vector<Value>{o->variable("_titleLabel"), o->variable("_spinner"), o->variable("_checkIconView")}));
}

TEST_F(DiskusageTest, RowsReadTheirLabelsInOrder) {
  const Value row = hostObject("JVStorageTableCell", {{"_titleLabel", label("Photos")},
                                                     {"_sizeLabel", label("4.2 GB")},
                                                     {"_infoLabel", label("Last used today")}});
  EXPECT_EQ(plainText(row.send("accessibilityLabel")), "Photos, 4.2 GB");
  row.send("setInfoHidden:", true);
  EXPECT_EQ(plainText(row.send("accessibilityLabel")), "Photos, 4.2 GB, Last used today");

  const Value header = hostObject("JVStorageAppHeaderCell", {{"_titleLabel", label("Maps")},
                                                            {"_vendorLabel", label("Orvane")},
                                                            {"_infoLabel", label("Version 3")}});
  EXPECT_TRUE(header.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plainText(header.send("accessibilityLabel")), "Maps, Version 3, Orvane");
  EXPECT_EQ(header.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitNone);

  const Value app = hostObject("JVStorageAppCell", {{"_titleLabel", label("Maps")}, {"_infoLabel", label("Never used")}});
  EXPECT_TRUE(app.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plainText(app.send("accessibilityLabel")), "Maps, Never used");  // no size label: left out

  const Value info = hostObject("JVStorageTipInfoCell", {{"_infoLabel", label("Saves space")}});
  EXPECT_TRUE(info.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plainText(info.send("accessibilityLabel")), "Saves space");
  EXPECT_EQ(info.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitNone);

  const Value item = hostObject("JVStorageItemCell", {{"_titleLabel", label("Holiday.mov")},
                                                     {"_infoLabel", label("Yesterday")},
                                                     {"_size", int64_t{1'500'000}}});
  EXPECT_EQ(plainText(item.send("accessibilityLabel")), "Holiday.mov, Yesterday, " + AXFormatByteSize(1'500'000));
  EXPECT_EQ(AXFormatByteSize(1'500'000), "1.5 MB");
}

}  // namespace
