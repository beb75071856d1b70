#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Locale.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Panes.h"

namespace {

using namespace ax;

// The language and region pane: its list controllers and the format sample.
class RegionsetupTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("KZSpecifier").property("name", "object");
    ClassBuilder("KZListController", "VLViewController")
        .variable("_specifiers", "QNArray")
        .method("indexForIndexPath:", "int64(object)", [](Call& c) -> Value { return c.arg(0).send("row"); });
    ClassBuilder("KQInternationalViewController", "KZListController")
        .property("updatedOrvaneLanguages", "object")
        .method("updateCell:forPreferredLanguageAtIndex:", "void(object, uint64)", [](Call&) -> Value { return {}; })
        .method("tableView:cellForRowAtIndexPath:", "object(object, object)", [](Call&) -> Value { return make("VLTableViewCell"); });
    ClassBuilder("KQLanguageViewController", "VLViewController")
        .property("nextCell", "object")
        .method("tableView:cellForRowAtIndexPath:", "object(object, object)", [](Call& c) -> Value { return c.self().send("nextCell"); });
    ClassBuilder("RegionFormatSampleView", "VLView")
        .variable("_accessibilityLabels", "QNArray")
        .method("setTextForRegionExample:", "void(object)", [](Call& c) -> Value {
          for (const Value& label : arrayItems(c.selfObject()->variable("_accessibilityLabels")))
            label.send("setText:", label.send("text").stringOr() + "!");
          return {};
        });
    LocaleSettings::shared().languages = {"ja", "en"};
    loadBundle("Regionsetup");
  }

  static Value indexPath(int64_t row, int64_t section) {
    return Value(Runtime::current().findClass("QNIndexPath")).send("indexPathForRow:inSection:", row, section);
  }
  static std::string tagOf(const Value& cell) {
    if (cell.send("accessibilityIdentification").stringOr() != "LanguageCell") return "untagged";
    const Value code = _accessibilityValueForKey(cell, "axLanguage");
    return code.isNil() ? "nil" : code.stringOr();
  }
};

TEST_F(RegionsetupTest, TheHostPassesEveryCheck) { EXPECT_TRUE(manager().failures().empty()); }

TEST_F(RegionsetupTest, DeviceLanguageRowsAreTaggedFromTheirSpecifiers) {
  const Value controller = make("KQInternationalViewController");
  std::vector<Value> specifiers;
  for (const char* name : {"en", "pt", "pt-PT"}) {
    specifiers.push_back(make("KZSpecifier"));
    specifiers.back().send("setName:", name);
  }
  controller.object()->setVariable("_specifiers", makeArray(specifiers));
  struct Case {
    int64_t row;
    int64_t section;
    const char* tag;
  };
  for (const Case& k : std::vector<Case>{{0, 0, "en"}, {1, 0, "pt-BR"}, {2, 0, "pt-PT"}, {3, 0, "nil"}, {0, 1, "nil"}}) {
    SCOPED_TRACE(std::to_string(k.section) + "/" + std::to_string(k.row));
    const Value cell = controller.send("tableView:cellForRowAtIndexPath:", Value(), indexPath(k.row, k.section));
    EXPECT_EQ(tagOf(cell), k.tag);
  }
}

TEST_F(RegionsetupTest, PreferredLanguageCellsFallBackToTheUsersLanguages) {
  const Value controller = make("KQInternationalViewController");
  struct Case {
    Value updated;
    uint64_t index;
    const char* tag;
  };
  const std::vector<Case> cases = {{makeArray({"fr", "pt"}), 1, "pt"},
                                   {Value(), 0, "ja"},
                                   {Value("fr"), 1, "en"},  // not an array
                                   {makeArray({"fr"}), 1, "untagged"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.updated.description() + " @" + std::to_string(k.index));
    controller.send("setUpdatedOrvaneLanguages:", k.updated);
    const Value cell = make("VLTableViewCell");
    controller.send("updateCell:forPreferredLanguageAtIndex:", cell, k.index);
    EXPECT_EQ(tagOf(cell), k.tag);
  }
}

TEST_F(RegionsetupTest, PickerRowsSpeakInTheLanguageOfTheirText) {
  const Value controller = make("KQLanguageViewController");
  const Value cell = make("VLTableViewCell");
  const Value label = cell.send("textLabel");
  controller.send("setNextCell:", cell);

  auto japanese = AXAttributedString::make("日本語");
  japanese->setAttribute(vl::kZHLanguageAttributeName, "ja");
  label.send("setAttributedText:", Value(japanese));
  EXPECT_EQ(controller.send("tableView:cellForRowAtIndexPath:", Value(), indexPath(0, 0)), cell);
  EXPECT_EQ(label.send("accessibilityLanguage"), Value("ja"));

  label.send("setAttributedText:", Value());
  controller.send("tableView:cellForRowAtIndexPath:", Value(), indexPath(0, 0));  // no first character: unchanged
  EXPECT_EQ(label.send("accessibilityLanguage"), Value("ja"));

  label.send("setText:", "English");
  controller.send("tableView:cellForRowAtIndexPath:", Value(), indexPath(1, 0));
  EXPECT_TRUE(label.send("accessibilityLanguage").isNil());
}

TEST_F(RegionsetupTest, TheSampleReadsItsTimeDateAndPhoneNumberWithSpeechTokens) {
  std::vector<Value> labels;
  for (const char* text : {"United States", "Monday, January 5, 2026", "10:30 AM", "(555) 010-0134"}) {
    labels.push_back(vl::makeView("VLLabel", ZRRect{}));
    labels.back().send("setText:", text);
  }
  const Value sample = hostObject("RegionFormatSampleView", {{"_accessibilityLabels", makeArray(labels)}});
  sample.send("setTextForRegionExample:", Value());
  struct Case {
    size_t index;
    const char* text;
    const char* token;  // nullptr: left alone
  };
  for (const Case& k : std::vector<Case>{{0, "United States!", nullptr},
                                         {1, "Monday, January 5, 2026!", kAXSpeechTokenDate},
                                         {2, "10:30 AM!", VLAccessibilityTokenClockTime},
                                         {3, "(555) 010-0134!", kAXSpeechTokenPhoneNumber}}) {
    SCOPED_TRACE(k.index);
    const Value spoken = labels[k.index].send("accessibilityLabel");
    EXPECT_EQ(plainText(spoken), k.text);
    const auto attributed = spoken.as<AXAttributedString>();
    if (!k.token) {
      EXPECT_FALSE(attributed);
      continue;
    }
    ASSERT_TRUE(attributed);
    EXPECT_TRUE(attributed->attributeForWholeString(k.token).boolValue());
  }
  // A sample with fewer examples tokenizes what it has and keeps the rest.
  const Value shortSample = hostObject("RegionFormatSampleView", {{"_accessibilityLabels", makeArray({labels[0], labels[1]})}});
  shortSample.send("setTextForRegionExample:", Value());
  EXPECT_EQ(plainText(labels[1].send("accessibilityLabel")), "Monday, January 5, 2026!!");
}

}  // namespace
