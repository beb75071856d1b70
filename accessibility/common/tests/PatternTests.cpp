#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Strings.h"

#include <dlfcn.h>

#include <filesystem>

namespace {

using namespace ax;

class PatternTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("SampleHost", "VLView").variable("_title", "QNString");
  }
  void* module(std::string_view name = "AXPatternSample") {
    const auto path = std::filesystem::path(AXSystemGetAccessibilityBundlesDirectoryPath()) /
                      (std::string(name) + ".axbundle") / (std::string(name) + ".so");
    return dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  }
};

TEST_F(PatternTest, LoaderRunsEveryGlueClassOnceAndGuardsKeepLaterCallsSilent) {
  Value bundle = loadBundle("AXPatternSample");
  ASSERT_FALSE(bundle.isNil());
  ASSERT_EQ(manager().performValidationsCount(), 3u);
  EXPECT_EQ(manager().passes()[0].target, "Sample AX");
  EXPECT_EQ(manager().passes()[1].target, "Sample Failover AX");
  EXPECT_EQ(manager().passes()[2].target, "Sample Unguarded AX");

  const struct {
    const char* glue;
    size_t added;
  } calls[] = {{"AXPatternSampleGlue", 0}, {"AXPatternFailoverGlue", 0}, {"AXPatternUnguardedGlue", 1}};
  for (const auto& call : calls) {
    SCOPED_TRACE(call.glue);
    const size_t before = manager().performValidationsCount();
    AXSafeClassFromString(call.glue).send("accessibilityInitializeBundle");
    EXPECT_EQ(manager().performValidationsCount(), before + call.added);
  }
  EXPECT_TRUE(loadAccessibilityBundleNamed("AXPatternSample").isEqual(bundle)) << "a loaded bundle loads once";
  EXPECT_EQ(manager().performValidationsCount(), 4u);
}

TEST_F(PatternTest, AHostMissingMembersStillGetsEveryOtherOverride) {
  loadBundle("AXPatternSample");
  Value host = vl::makeView("SampleHost", makeRect(0, 0, 10, 10));
  host.object()->setVariable("_title", "Title");
  EXPECT_TRUE(host.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(host.send("accessibilityLabel").stringOr(), "Sample, Title")
      << "the missing member and the missing bundle leave their parts out";
  EXPECT_EQ(host.send("accessibilityHint").stringOr(), "hint()");
  EXPECT_TRUE(host.send("accessibilityValue").isNil()) << "a category left out of installation changes nothing";
  EXPECT_FALSE(manager().isInstalled("MissingHostAccessibility"));

  std::vector<std::string> failed;
  for (const auto& f : manager().failures()) failed.push_back(f.check);
  EXPECT_EQ(failed, (std::vector<std::string>{"SampleHost has instance method missingMember (object)",
                                              "target class MissingHost of MissingHostAccessibility exists"}));
}

TEST_F(PatternTest, EachBundleExportsItsOwnLocalizer) {
  loadBundle("AXPatternSample");
  void* handle = module();
  ASSERT_NE(handle, nullptr);
  using Localizer = Value (*)(const Value&);
  auto localizer = reinterpret_cast<Localizer>(dlsym(handle, "accessibilityLocalizedString"));
  auto missing = reinterpret_cast<Localizer>(dlsym(handle, "axSampleMissingBundleString"));
  ASSERT_TRUE(localizer && missing);
  EXPECT_EQ(localizer(Value("sample.label")).stringOr(), "Sample");
  EXPECT_EQ(localizer(Value("no.such.key")).stringOr(), "no.such.key");
  EXPECT_TRUE(missing(Value("sample.label")).isNil()) << "no bundle found: nil";
  EXPECT_EQ(dlsym(handle, "_ZN2ax6plugin16runRegistrationsEv"), nullptr) << "only the exported functions are visible";
  dlclose(handle);
}

TEST_F(PatternTest, LocalizersOfTheSameNameStayWithTheirBundle) {
  loadBundle("AXPatternSample");
  loadBundle("AXPatternSecond");
  using Localizer = Value (*)(const Value&);
  void* first = module("AXPatternSample");
  void* second = module("AXPatternSecond");
  ASSERT_TRUE(first && second);
  auto firstLocalizer = reinterpret_cast<Localizer>(dlsym(first, "accessibilityLocalizedString"));
  auto secondLocalizer = reinterpret_cast<Localizer>(dlsym(second, "accessibilityLocalizedString"));
  EXPECT_EQ(firstLocalizer(Value("sample.label")).stringOr(), "Sample");
  EXPECT_EQ(secondLocalizer(Value("sample.label")).stringOr(), "Second");

  // The plain category of the second bundle acts at load, without validation.
  EXPECT_EQ(make("QNObject").send("_axSecondHelper").stringOr(), "Second");
  Value host = vl::makeView("SampleHost", {});
  EXPECT_EQ(host.send("accessibilityLabel").stringOr(), "Sample") << "each bundle's code reads its own table";
  dlclose(first);
  dlclose(second);
}

}  // namespace
