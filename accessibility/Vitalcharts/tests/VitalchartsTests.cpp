#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

// The health app's toolbox views and the health framework's unit controller
// (which speaks "kg" as "kilograms").
class VitalchartsTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("ZJDataProviderTableViewCell", "VLTableViewCell")
        .variable("_checkmarkButton", "VLButton")
        .variable("_inactiveLabel", "VLLabel")
        .method("_setupUI", "void()", [](Call& c) -> Value {
          Value check = vl::makeView("VLButton", makeRect(280, 0, 30, 44));
          check.send("setTitle:forState:", "Selected", 0);
          Value inactive = vl::makeView("VLLabel", makeRect(16, 24, 200, 16));
          inactive.send("setText:", "Inactive");
          vl::addSubview(c.self(), check);
          vl::addSubview(c.self(), inactive);
          c.selfObject()->setVariable("_checkmarkButton", check);
          c.selfObject()->setVariable("_inactiveLabel", inactive);
          return {};
        });
    ClassBuilder("WJDisplayType").property("unitSymbol", "object");
    ClassBuilder("WJUnit").property("symbol", "object");
    ClassBuilder("WJUnitPreferenceController")
        .method("accessibilityNameForDisplayType:", "object(object)", [](Call& c) -> Value {
          const Value symbol = c.arg(0).send("unitSymbol");
          if (symbol.isNil()) throw Exception("no unit");
          return symbol.stringOr() == "kg" ? Value("kilograms") : Value(42);
        })
        .method("accessibilityNameForUnit:", "object(object)", [](Call& c) -> Value {
          return c.arg(0).send("symbol").stringOr() == "lb" ? "pounds" : "stones";
        });
    ClassBuilder("ZJProfile").property("unitController", "object");
    ClassBuilder("ZJUnitTableViewCell", "VLTableViewCell");
    ClassBuilder("ZJDisplayTypeDetailViewController", "VLTableViewController")
        .variable("_profile", "ZJProfile")
        .variable("_displayType", "WJDisplayType")
        .method("_configureCell:forTableView:", "void(object, object)", [](Call& c) -> Value {
          c.arg(0).send("detailTextLabel").send("setText:", "kg");
          return {};
        });
    ClassBuilder("_ZJUnitPreferenceViewControllerRow").property("unit", "object");
    ClassBuilder("ZJUnitPreferenceViewController", "VLTableViewController")
        .variable("_rows", "QNArray")
        .variable("_unitController", "WJUnitPreferenceController")
        .method("tableView:cellForRowAtIndexPath:", "object(object, object)", [](Call& c) -> Value {
          Value cell = vl::makeView("VLTableViewCell", {});
          cell.send("textLabel").send("setText:", "host " + std::to_string(c.arg(1).send("row").integerValue()));
          return cell;
        });
    ClassBuilder("ZJProfileTableViewCell", "VLTableViewCell")
        .property("displayName", "object")
        .property("displayValue", "object")
        .property("editing", "bool", "isEditing")
        .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return false; });
    ClassBuilder("WJSource").property("name", "object");
    ClassBuilder("ZJDataTableViewCell", "VLTableViewCell")
        .property("source", "object")
        .property("displayValue", "object")
        .property("dateString", "object");
    ClassBuilder("ZJHealthDataCategoryTitleTableViewCell", "VLTableViewCell").variable("_titleLabel", "VLLabel");
    loadBundle("Vitalcharts");
  }
  static std::string label(const Value& v) { return plainText(v.send("accessibilityLabel")); }
};

TEST_F(VitalchartsTest, DataSourceRowReadsTitleCheckMarkAndInactiveNote) {
  Value cell = vl::makeView("ZJDataProviderTableViewCell", makeRect(0, 0, 320, 44));
  cell.send("textLabel").send("setText:", "Scale");
  cell.send("_setupUI");
  EXPECT_EQ(testkit::dumpElementTree(cell), "ZJDataProviderTableViewCell \"Scale, Selected, Inactive\" traits=none frame={0, 0, 320, 44}\n");
  for (const char* part : {"_checkmarkButton", "_inactiveLabel", "textLabel"})
    EXPECT_FALSE(cell.safeValueForKey(part).send("isAccessibilityElement").boolValue()) << part;

  cell.safeValueForKey("_checkmarkButton").send("setFrame:", makeRect(280, 0, 0, 44));
  EXPECT_EQ(label(cell), "Scale, Inactive");
  cell.safeValueForKey("_inactiveLabel").send("setHidden:", true);
  EXPECT_EQ(label(cell), "Scale");
}

TEST_F(VitalchartsTest, UnitRowOfTheDetailScreenSpeaksTheUnitName) {
  Value profile = make("ZJProfile");
  profile.send("setUnitController:", make("WJUnitPreferenceController"));
  Value type = make("WJDisplayType");
  type.send("setUnitSymbol:", "kg");
  Value screen = hostObject("ZJDisplayTypeDetailViewController", {{"_profile", profile}, {"_displayType", type}});
  Value unitCell = vl::makeView("ZJUnitTableViewCell", {});
  screen.send("_configureCell:forTableView:", unitCell, Value());
  EXPECT_EQ(label(unitCell.send("detailTextLabel")), "kilograms");

  // Other cells, a name that is no text and a failing controller leave the host's label.
  Value other = vl::makeView("VLTableViewCell", {});
  screen.send("_configureCell:forTableView:", other, Value());
  EXPECT_EQ(label(other.send("detailTextLabel")), "kg");
  type.send("setUnitSymbol:", "lb");
  Value second = vl::makeView("ZJUnitTableViewCell", {});
  screen.send("_configureCell:forTableView:", second, Value());
  EXPECT_EQ(label(second.send("detailTextLabel")), "kg");
  type.send("setUnitSymbol:", Value());
  screen.send("_configureCell:forTableView:", second, Value());
  EXPECT_EQ(label(second.send("detailTextLabel")), "kg");
  screen.object()->setVariable("_displayType", Value());
  screen.send("_configureCell:forTableView:", second, Value());
  EXPECT_EQ(label(second.send("detailTextLabel")), "kg");
}

TEST_F(VitalchartsTest, UnitPickerRowsSpeakTheirUnitAndRowsBeyondTheListKeepTheHostsCell) {
  auto row = [](const char* symbol) {
    Value unit = make("WJUnit");
    unit.send("setSymbol:", symbol);
    Value r = make("_ZJUnitPreferenceViewControllerRow");
    r.send("setUnit:", unit);
    return r;
  };
  Value picker = hostObject("ZJUnitPreferenceViewController",
                            {{"_rows", makeArray({row("lb"), row("st"), make("QNObject")})},
                             {"_unitController", make("WJUnitPreferenceController")}});
  auto cellAt = [&](int64_t i) {
    return picker.send("tableView:cellForRowAtIndexPath:", Value(),
                       AXSafeClassFromString("QNIndexPath").send("indexPathForRow:inSection:", i, 0));
  };
  EXPECT_EQ(label(cellAt(0)), "pounds");
  EXPECT_EQ(label(cellAt(1)), "stones");
  EXPECT_EQ(label(cellAt(2)), "host 2") << "a row of another class";
  EXPECT_EQ(label(cellAt(3)), "host 3");
  EXPECT_EQ(label(cellAt(-1)), "host -1") << "unsigned comparison";
}

TEST_F(VitalchartsTest, ProfileFieldIsNameAndValueUnlessEditing) {
  Value cell = vl::makeView("ZJProfileTableViewCell", {});
  cell.send("setDisplayName:", "Height");
  cell.send("setDisplayValue:", "180 cm");
  EXPECT_TRUE(cell.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(label(cell), "Height");
  EXPECT_EQ(plainText(cell.send("accessibilityValue")), "180 cm");
  cell.send("setEditing:", true);
  EXPECT_FALSE(cell.send("isAccessibilityElement").boolValue());
  cell.send("setDisplayValue:", 180);
  EXPECT_TRUE(cell.send("accessibilityValue").isNil());
}

TEST_F(VitalchartsTest, SampleRowReadsValueDateAndSource) {
  Value cell = vl::makeView("ZJDataTableViewCell", {});
  cell.send("setDisplayValue:", "72 BPM");
  cell.send("setDateString:", "Today, 10:30");
  EXPECT_EQ(label(cell), "72 BPM, Today, 10:30");
  Value source = make("WJSource");
  source.send("setName:", "Watch");
  cell.send("setSource:", source);
  EXPECT_EQ(label(cell), "72 BPM, Today, 10:30, Watch");
}

TEST_F(VitalchartsTest, CategoryTitleIsAHeader) {
  Value title = vl::makeView("VLLabel", {});
  title.send("setText:", "Activity");
  Value cell = hostObject("ZJHealthDataCategoryTitleTableViewCell", {{"_titleLabel", title}});
  EXPECT_TRUE(cell.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(label(cell), "Activity");
  EXPECT_EQ(vl::traitNames(cell.send("accessibilityTraits").unsignedValue()), "staticText,header");
}

TEST_F(VitalchartsTest, GlueRunsOnceWithItsNames) {
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Vitalcharts AX");
  EXPECT_EQ(manager().passes()[0].overrideProcessName, "Vitalcharts");
  EXPECT_EQ(manager().passes()[0].installed.size(), 6u);
  EXPECT_TRUE(manager().failures().empty());
  AXSafeClassFromString("AXVitalchartsGlue").send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);
  EXPECT_FALSE(AXSafeClassFromString("AXVitalchartsGlue").respondsToSelector("accessibilityBundles"));
}

}  // namespace
