#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

// The watch-companion setup pages.
class WristpairsetupTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("WXRWatchView", "VLImageView");
    ClassBuilder optin("WXRSetupOptinViewController", "VLViewController");
    optin.variable("_suggestedChoiceButton", "VLButton")
        .variable("_alternateChoiceButton", "VLButton")
        .property("watchView", "object")
        .property("wantsAlternateChoicePillButton", "bool")
        .property("wantsAlternateChoiceSystemButton", "bool");
    // A page that names its watch picture.
    ClassBuilder("WXRNamedWatchOptinViewController", "WXRSetupOptinViewController")
        .method("_accessibilityLabelForWatchView", "object()", [](Call&) -> Value { return "Your watch, silver"; });
    ClassBuilder("WXRSetupPageViewController", "VLViewController")
        .variable("_titleLabel", "VLLabel")
        .method("updateTitleLabel", "void()", [](Call&) -> Value { return {}; });
    loadBundle("Wristpairsetup");
  }

  static Value optinPage(const char* cls, bool pill, bool system) {
    Value page = make(cls);
    page.object()->setVariable("_suggestedChoiceButton", vl::makeView("VLButton", ZRRect{}));
    page.object()->setVariable("_alternateChoiceButton", vl::makeView("VLButton", ZRRect{}));
    page.send("setWatchView:", vl::makeView("WXRWatchView", ZRRect{}));
    page.send("setWantsAlternateChoicePillButton:", pill);
    page.send("setWantsAlternateChoiceSystemButton:", system);
    page.send("viewDidLoad");
    return page;
  }
};

TEST_F(WristpairsetupTest, TheHostPassesEveryCheck) { EXPECT_TRUE(manager().failures().empty()); }

TEST_F(WristpairsetupTest, TheWatchPictureReadsItsSetLabelOrAGenericOne) {
  const Value watch = vl::makeView("WXRWatchView", ZRRect{});
  EXPECT_TRUE(watch.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plainText(watch.send("accessibilityLabel")), "Watch");
  watch.send("setAccessibilityLabel:", "Ana's watch");
  EXPECT_EQ(plainText(watch.send("accessibilityLabel")), "Ana's watch");
  EXPECT_EQ(watch.send("_accessibilityMediaAnalysisOptions").unsignedValue(), 0u);
}

TEST_F(WristpairsetupTest, TheOptinPageIdentifiesAndHidesItsButtons) {
  struct Case {
    bool pill;
    bool system;
    bool alternateIsElement;
  };
  for (const Case& k : std::vector<Case>{{false, false, false}, {true, false, true}, {false, true, true}}) {
    SCOPED_TRACE(std::to_string(k.pill) + std::to_string(k.system));
    const Value page = optinPage("WXRSetupOptinViewController", k.pill, k.system);
    EXPECT_EQ(page.object()->variable("_suggestedChoiceButton").send("accessibilityIdentifier"), Value("SuggestedChoiceButton"));
    EXPECT_EQ(page.object()->variable("_alternateChoiceButton").send("isAccessibilityElement").boolValue(), k.alternateIsElement);
    EXPECT_EQ(plainText(page.send("watchView").send("accessibilityLabel")), "Watch");
  }
  const Value named = optinPage("WXRNamedWatchOptinViewController", true, false);
  EXPECT_EQ(plainText(named.send("watchView").send("accessibilityLabel")), "Your watch, silver");
}

TEST_F(WristpairsetupTest, APagesTitleIsAHeaderAndTheFirstElement) {
  const Value page = make("WXRSetupPageViewController");
  Value title = vl::makeView("VLLabel", ZRRect{});
  title.send("setText:", "Set Up Watch");
  page.object()->setVariable("_titleLabel", title);
  page.send("viewDidLoad");
  EXPECT_EQ(title.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitHeader);  // not static text
  EXPECT_TRUE(title.send("_accessibilityServesAsFirstElement").boolValue());
  Value newTitle = vl::makeView("VLLabel", ZRRect{});
  page.object()->setVariable("_titleLabel", newTitle);
  page.send("updateTitleLabel");
  EXPECT_EQ(newTitle.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitHeader);
}

}  // namespace
