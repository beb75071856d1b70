#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/HostBundles.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/SystemUI.h"

#include <filesystem>

namespace {

using namespace ax;

constexpr const char* kBundle = "com.orvane.Preferences.axbundle";

// The settings app: its controller, the passcode pane's classes that the
// glue checks, and a live object that counts reloads of its information.
class PreferencesTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    Runtime::current().defineProtocol("PINEntryView");
    Runtime::current().defineProtocol("VLApplicationDelegate");
    ClassBuilder("FailureBarView", "VLView")
        .variable("_titleLabel", "VLLabel")
        .method("setFailureCount:", "void(int64)", [](Call&) -> Value { return {}; });
    ClassBuilder("PINView", "VLView").variable("_titleLabel", "VLLabel");
    ClassBuilder("DevicePINPane", "VLView")
        .variable("_pinView", "VLView<PINEntryView>")
        .method("setPINPolicyString:visible:", "void(object, bool)", [](Call&) -> Value { return {}; })
        .method("slideToNewPasscodeField:withKeyboard:", "void(bool, bool)", [](Call&) -> Value { return {}; });
    ClassBuilder("KZBadgedTableCell", "VLTableViewCell").method("badgeWithInteger:", "void(int64)", [](Call&) -> Value {
      return {};
    });
    ClassBuilder("KZSpecifier").method("values", "object()", [](Call&) -> Value { return {}; });
    ClassBuilder("PreferencesTableCell", "VLTableViewCell");
    ClassBuilder("KZTableCell", "PreferencesTableCell").property("showsPhonemes", "bool");
    ClassBuilder("PreferencesAppController")
        .protocol("VLApplicationDelegate")
        .method("applicationDidBecomeActive:", "void(object)", [this](Call&) -> Value {
          ++fBecameActive;
          return {};
        });
    ClassBuilder("ReloadCounter").method("_accessibilityLoadAccessibilityInformation", "void()", [this](Call&) -> Value {
      ++fReloads;
      return {};
    });
    loadBundle("Preferences");
  }

  std::string text(std::string_view key) { return PluginTest::text(kBundle, key); }

  // A cell with the identification holding a slider in its content view.
  Value sliderInCell(const char* identification) {
    Value cell = vl::makeView("KZTableCell", makeRect(0, 0, 320, 44));
    cell.send("accessibilitySetIdentification:", identification);
    Value slider = vl::makeView("VLSlider", makeRect(10, 0, 300, 44));
    vl::addSubview(cell.send("contentView"), slider);
    fKeep.push_back(cell);
    return slider;
  }

  int fBecameActive = 0;
  int fReloads = 0;
  std::vector<Value> fKeep;
};

TEST_F(PreferencesTest, GlueChecksTheHostOnceAndInstallsItsCategories) {
  EXPECT_TRUE(manager().failures().empty()) << manager().failures()[0].check;
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Preferences AX Bundle");
  EXPECT_EQ(manager().passes()[0].overrideProcessName, "Preferences");
  EXPECT_EQ(manager().passes()[0].installed,
            (std::vector<std::string>{"PreferencesAppControllerAccessibility", "PreferencesSliderAccessibility",
                                      "PreferencesVLTextFieldAccessibility"}));
  AXSafeClassFromString("AXPreferencesGlue").send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);
}

// The plug-in of a framework that the settings app loads is asked for a
// quarter of a second later, then live objects reload once. The probe bundle
// stands in for the framework's plug-in.
TEST_F(PreferencesTest, LoadedFrameworkGetsItsPluginAQuarterSecondLater) {
  const auto dir = std::filesystem::path(::testing::TempDir()) /
                   ("preferences-loader-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::create_directory_symlink(
      std::filesystem::path(AXSystemGetAccessibilityBundlesDirectoryPath()) / "AXPreferencesProbe.axbundle",
      dir / "Cardread.axbundle");
  AXSystemSetAccessibilityBundlesDirectoryPath(dir.string());
  Value counter = make("ReloadCounter");

  HostBundles::shared().noteLoaded("Cardread", "com.orvane.Cardread");
  advance(0.2);
  EXPECT_TRUE(HostBundles::shared().requests.empty());
  EXPECT_EQ(manager().passes().size(), 1u);
  advance(0.05);
  EXPECT_EQ(HostBundles::shared().requests, std::vector<std::string>{"com.orvane.Cardread"});
  ASSERT_EQ(manager().passes().size(), 2u);
  EXPECT_EQ(manager().passes()[1].target, "Preferences Probe");
  EXPECT_EQ(fReloads, 1);

  // The monitor reports a framework once; a later report asks for nothing.
  HostBundles::shared().noteLoaded("Cardread", "com.orvane.Cardread");
  advance(1.0);
  EXPECT_EQ(HostBundles::shared().requests.size(), 1u);
  std::filesystem::remove_all(dir);
}

TEST_F(PreferencesTest, EnrolmentFrameworkLoadsTheEnrolmentPlugin) {
  HostBundles::shared().noteLoaded("Printgate", "com.orvane.Printgate");
  advance(0.25);
  EXPECT_EQ(HostBundles::shared().requests, std::vector<std::string>{"com.orvane.Printgate"});
  EXPECT_FALSE(Bundle::bundleWithIdentifier("com.orvane.Printgate.axbundle").isNil());
  ASSERT_EQ(manager().passes().size(), 2u);
  EXPECT_EQ(manager().passes()[1].target, "Printgate AX Bundle");
}

TEST_F(PreferencesTest, EveryWatchedNameAsksForItsIdentifierEvenWithoutAPlugin) {
  struct Row {
    const char* watched;
    const char* identifier;
  };
  const std::vector<Row> rows = {{"Cardfold", "com.orvane.Cardfold"},
                                 {"WakecallUI", "com.orvane.WakecallUI"},
                                 {"FirstrunUI", "com.orvane.FirstrunUI"},
                                 {"Diskusage", "com.orvane.settings.storage"}};
  AXSystemSetAccessibilityBundlesDirectoryPath(::testing::TempDir());
  Value counter = make("ReloadCounter");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.watched);
    HostBundles::shared().requests.clear();
    const int reloads = fReloads;
    HostBundles::shared().noteLoaded(row.watched, row.identifier);
    advance(0.25);
    EXPECT_EQ(HostBundles::shared().requests, std::vector<std::string>{row.identifier});
    EXPECT_EQ(fReloads, reloads + 1);
  }
  EXPECT_EQ(manager().passes().size(), 1u);

  // A watched name whose bundle the host did not report by identifier: the
  // request names no bundle.
  HostBundles::shared().requests.clear();
  AXBinaryMonitor::shared().noteBinaryLoaded("Printgate");
  advance(0.25);
  EXPECT_EQ(HostBundles::shared().requests, std::vector<std::string>{""});
}

TEST_F(PreferencesTest, SlidersAreLabelledByTheirCellsIdentification) {
  struct Case {
    const char* identification;
    const char* key;
  };
  const std::vector<Case> cases = {{"sound-volume", "sound.volume.control"}, {"SOUND-Volume", "sound.volume.control"},
                                   {"brightness", "brightness.control"},     {"BrightNess", "brightness.control"},
                                   {"speakingRate", "speakingRate"},         {"SPEAKINGRATE", "speakingRate"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identification);
    EXPECT_EQ(sliderInCell(c.identification).send("accessibilityLabel").stringOr(), text(c.key));
  }
  Value other = sliderInCell("ringer");
  other.send("setAccessibilityLabel:", "Ringer");
  EXPECT_EQ(other.send("accessibilityLabel").stringOr(), "Ringer");
  EXPECT_TRUE(vl::makeView("VLSlider", {}).send("accessibilityLabel").isNil());

  // A slider inside a cell's element (no view ancestor that is a cell).
  Value cell = vl::makeView("KZTableCell", {});
  cell.send("accessibilitySetIdentification:", "brightness");
  Value element = make("VLTableViewCellAccessibilityElement", "initWithAccessibilityContainer:", {cell});
  element.send("setTableViewCell:", cell);
  Value slider = vl::makeView("VLSlider", {});
  slider.send("setAccessibilityContainer:", element);
  EXPECT_EQ(slider.send("accessibilityLabel").stringOr(), text("brightness.control"));
}

TEST_F(PreferencesTest, PronunciationFieldSpeaksItsPhonemesOnlyWhileTheCellShowsThem) {
  Value cell = vl::makeView("KZTableCell", {});
  Value field = vl::makeView("VLTextField", {});
  vl::addSubview(cell.send("contentView"), field);
  field.send("setText:", "t@'meItoU");
  field.send("setAccessibilityIdentifier:", "VLAccessibilityPronunciationEditorDictationCell");

  Value plain = field.send("accessibilityValue");
  EXPECT_TRUE(plain.isString());
  EXPECT_EQ(plain.stringOr(), "t@'meItoU");

  cell.send("setShowsPhonemes:", true);
  auto phonemes = field.send("accessibilityValue").as<AXAttributedString>();
  ASSERT_TRUE(phonemes);
  EXPECT_EQ(phonemes->string(), "t@'meItoU");
  EXPECT_EQ(phonemes->attributeForWholeString(vl::AXVLAccessibilitySpeechAttributePhonemeSubstitution).stringOr(),
            "t@'meItoU");

  // Another field in the same cell keeps its plain value.
  field.send("setAccessibilityIdentifier:", "Name");
  EXPECT_TRUE(field.send("accessibilityValue").isString());
}

TEST_F(PreferencesTest, PronunciationFieldLeavesTheHostsAttributedValueAsItIs) {
  Value cell = vl::makeView("KZTableCell", {});
  Value field = vl::makeView("VLTextField", {});
  vl::addSubview(cell.send("contentView"), field);
  field.send("setAccessibilityIdentifier:", "VLAccessibilityPronunciationEditorDictationCell");
  cell.send("setShowsPhonemes:", true);
  const auto own = AXAttributedString::make("t@'meItoU");
  field.send("setAccessibilityValue:", Value(own));

  for (int query = 0; query < 2; ++query) {
    SCOPED_TRACE(query);
    auto answer = field.send("accessibilityValue").as<AXAttributedString>();
    ASSERT_TRUE(answer);
    EXPECT_NE(answer.get(), own.get());
    EXPECT_EQ(answer->string(), "t@'meItoU");
    EXPECT_EQ(answer->attributeForWholeString(vl::AXVLAccessibilitySpeechAttributePhonemeSubstitution).object(), own);
    EXPECT_TRUE(own->runs().empty()) << "the host's value carries no attribute of the plug-in";
  }
}

TEST_F(PreferencesTest, BecomingActiveIsRecordedOnTheApplicationAndTheAppReadsAsSettings) {
  Value app = AXSafeClassFromString("VLApplication").send("sharedApplication");
  EXPECT_EQ(app.send("accessibilityLabel").stringOr(), text("app.name"));
  EXPECT_EQ(text("app.name"), "Settings");

  Value controller = make("PreferencesAppController");
  controller.send("applicationDidBecomeActive:", app);
  EXPECT_EQ(fBecameActive, 1);
  const Value first = _accessibilityValueForKey(app, "applicationDidBecomeActiveDate");
  ASSERT_TRUE(first.isKindOfClass("QNDate"));
  advance(60);
  controller.send("applicationDidBecomeActive:", app);
  const Value second = _accessibilityValueForKey(app, "applicationDidBecomeActiveDate");
  EXPECT_DOUBLE_EQ(second.safeDoubleForKey("timeIntervalSinceReferenceDate") -
                       first.safeDoubleForKey("timeIntervalSinceReferenceDate"),
                   60.0);
}

}  // namespace
