#include <dlfcn.h>

#include <filesystem>

#include "accessibility/Mediamart/tests/FakeStoreHost.h"
#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;
using storetest::calls;
using storetest::configuration;

// The store app on top of the store framework's fake host.
void declareAppHost() {
  storetest::declareStoreHost();
  ClassBuilder("VKTableCell").property("configuration", "object");
  ClassBuilder("XQTableCell", "VKTableCell");
  ClassBuilder("XQTrackListCellConfiguration", "VKItemCellConfiguration");
  ClassBuilder("XQTrackListLinkCellConfiguration", "VKArrayCellConfiguration");
  ClassBuilder("XQTrackListCopyrightFooterView", "VLView").property("text", "object");
  ClassBuilder("XQTrackListHeaderView", "VLView")
      .variable("_offerButton", "VKItemOfferButton")
      .variable("_albumLabel", "VLLabel")
      .variable("_artistLabel", "VLLabel")
      .variable("_releaseDateLabel", "VLLabel")
      .method("dealloc", "void()", [](Call& c) -> Value {
        storetest::record(c.self(), "dealloc");
        return {};
      });
  ClassBuilder("VYMoviePlayerViewController", "VLViewController").property("moviePlayer", "object");
  ClassBuilder("VLTableViewCellAccessibility").method("_accessibilityClearChildren", "void()", [](Call&) -> Value {
    return {};
  });
}

Value label(const char* text) {
  Value l = vl::makeView("VLLabel", {});
  l.send("setText:", text);
  return l;
}

class AppmarketTest : public testkit::PluginTest {
 protected:
  static constexpr const char* kAppmarket = "com.orvane.Appmarket.axbundle";

  void SetUp() override {
    declareAppHost();
    AXSafeClassFromString("VKApplication").send("sharedApplication");
    loadBundle("Appmarket");
  }

  // A header at the frame with the three labels (and an offer button in its
  // right part when asked).
  Value header(const ZRRect& frame, bool offer) {
    Value h = vl::makeView("XQTrackListHeaderView", frame);
    h.object()->setVariable("_artistLabel", label("Ann"));
    h.object()->setVariable("_albumLabel", label("Blue"));
    h.object()->setVariable("_releaseDateLabel", label("May 1, 2020"));
    if (offer) {
      Value button = vl::makeView("VKItemOfferButton", makeRect(frame.size.width - 80, 10, 70, 30));
      button.send("setTitle:forState:", "$9.99", uint64_t{0});
      vl::addSubview(h, button);
      h.object()->setVariable("_offerButton", button);
    }
    return h;
  }

  static Value event(const ZRPoint* location) {
    Value e = make("VLEvent");
    if (location) {
      Value low = make("VJEvent");
      low.send("setLocationInWindow:", *location);
      e.send("_setVJEvent:", low);
    }
    return e;
  }
};

TEST_F(AppmarketTest, GlueChecksTheAppAndInstallsItsCategoriesOnce) {
  ASSERT_EQ(manager().passes().size(), 1u);
  const ValidationPass& pass = manager().passes()[0];
  EXPECT_EQ(pass.target, "Appmarket AX Bundle");
  EXPECT_EQ(pass.overrideProcessName, "Appmarket");
  EXPECT_FALSE(pass.debugBuild);
  EXPECT_EQ(pass.installed, (std::vector<std::string>{
                                "VLAppmarketApplicationAccessibility", "XQTrackListCellConfigurationAccessibility",
                                "XQTrackListHeaderViewAccessibility", "XQTrackListCopyrightFooterViewAccessibility",
                                "XQTrackListLinkCellConfigurationAccessibility", "XQTableCellAccessibility"}));
  for (const auto& failure : manager().failures()) ADD_FAILURE() << failure.check;
  AXSafeClassFromString("AXAppmarketGlue").send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);

  EXPECT_EQ(AXSafeClassFromString("VLApplication").send("sharedApplication").send("accessibilityLabel").stringOr(),
            "Appmarket");
}

TEST_F(AppmarketTest, SharedSourcesComeWithThisBundle) {
  // The plain category, without the framework's plug-in loaded.
  EXPECT_TRUE(make("VKItem").send("_accessibilityContentLanguage").isNil());
  make("VKItem").send("_accessibilityReloadMediaStrings");
  // Its own copy of the star-rating function.
  const auto path =
      std::filesystem::path(AXSystemGetAccessibilityBundlesDirectoryPath()) / "Appmarket.axbundle" / "Appmarket.so";
  auto stars =
      reinterpret_cast<Value (*)(float)>(dlsym(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), "starStringForStarCount"));
  ASSERT_NE(stars, nullptr);
  EXPECT_EQ(stars(0.7f).stringOr(), "3.5 stars");
  EXPECT_EQ(stars(1.0f).stringOr(), "5 stars");
}

TEST_F(AppmarketTest, TrackRowsSpeakTheirDurationAsMinutesAndSeconds) {
  struct Case {
    std::vector<Value> lines;
    std::string expected;
    std::string duration;  // the text under the duration token; empty: none
  };
  const std::vector<Case> cases = {
      {{"", "(2:31)", "Ann", "Blue Song", "3"}, "Track 3, Blue Song, Ann,  2:31 ", " 2:31 "},
      {{"Live", "(10:05)", Value(), "Encore", Value()}, "Encore,  10:05 Live, ", " 10:05 "},
      {{"Live", Value(), "Ann", "Encore", "12"}, "Track 12, Encore, Ann, Live, ", ""},
      {{}, "", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expected);
    const Value value = configuration("XQTrackListCellConfiguration", k.lines).send("accessibilityLabel");
    auto text = value.as<AXAttributedString>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), k.expected);
    std::string tokened;
    for (const auto& run : text->runs())
      if (run.key == VLAccessibilityTokenDurationTimeMMSS && run.value.boolValue())
        tokened = text->string().substr(run.range.location, run.range.length);
    EXPECT_EQ(tokened, k.duration);
  }
  Value row = configuration("XQTrackListCellConfiguration", {"x"});
  EXPECT_EQ(row.send("accessibilityHint").stringOr(), text(kAppmarket, "track.list.listen.hint"));
  EXPECT_EQ(row.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitStartsMediaSession);
}

TEST_F(AppmarketTest, TrackRowsAddTheMediaWordWithTheFrameworkPlugin) {
  loadBundle("Mediamart");
  Value row = configuration("XQTrackListCellConfiguration", {Value(), "(4:00)", "Ann", "Clip", "1"});
  row.send("setMediaIconType:", int64_t{2});
  EXPECT_EQ(plainText(row.send("accessibilityLabel")), "Track 1, Clip, Ann,  4:00 Video, ");
}

TEST_F(AppmarketTest, LinkRowsCellsAndFooter) {
  Value link = configuration("XQTrackListLinkCellConfiguration", {"More by Ann", "ignored"});
  EXPECT_EQ(link.send("accessibilityLabel").stringOr(), "More by Ann");
  EXPECT_EQ(link.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitStartsMediaSession);
  EXPECT_TRUE(configuration("XQTrackListLinkCellConfiguration", {}).send("accessibilityLabel").isNil());

  Value cell = vl::makeView("XQTableCell", {});
  cell.send("setAccessibilityTraits:", vl::VLAccessibilityTraitButton);
  EXPECT_EQ(cell.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitStartsMediaSession);

  Value footer = vl::makeView("XQTrackListCopyrightFooterView", {});
  footer.send("setText:", "℗ 2020 Ann");
  EXPECT_TRUE(footer.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(footer.send("accessibilityLabel").stringOr(), "℗ 2020 Ann");
}

TEST_F(AppmarketTest, HeaderIsATrackElementAndTheOfferButton) {
  Value h = header(makeRect(0, 100, 320, 50), true);
  EXPECT_FALSE(h.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(h.send("accessibilityLabel").stringOr(), "Ann, Blue, May 1, 2020, ");
  std::string tree;
  for (const Value& child : arrayItems(h.send("_accessibilityChildren"))) tree += testkit::dumpElementTree(child);
  EXPECT_EQ(tree,
            "XQTrackAccessibilityElement \"Ann, Blue, May 1, 2020, \" traits=none frame={0, 100, 320, 50}\n"
            "VKItemOfferButton \"$9.99\" traits=button frame={240, 110, 70, 30}\n");
  EXPECT_EQ(h.send("accessibilityElementCount").integerValue(), 2);
  const Value track = h.send("accessibilityElementAtIndex:", int64_t{0});
  EXPECT_EQ(h.send("indexOfAccessibilityElement:", h.object()->variable("_offerButton")).integerValue(), 1);
  EXPECT_EQ(h.send("indexOfAccessibilityElement:", label("x")).integerValue(), vl::kNotFoundIndex);
  EXPECT_TRUE(h.send("accessibilityElementAtIndex:", int64_t{2}).isNil());

  // The children are kept: the label stays, the frame follows the header.
  h.object()->variable("_albumLabel").send("setText:", "Red");
  h.send("setFrame:", makeRect(0, 200, 320, 50));
  EXPECT_EQ(track.send("accessibilityLabel").stringOr(), "Ann, Blue, May 1, 2020, ");
  EXPECT_EQ(track.send("accessibilityFrame").rectValue(), makeRect(0, 200, 320, 50));
  EXPECT_TRUE(
      h.send("_accessibilityChildren").isEqual(_accessibilityValueForKey(h, kVLAccessibilityStorageKeyChildren)));
  // Once the runtime clears them, they are built from the current header.
  h.send("_accessibilityClearChildren");
  EXPECT_EQ(h.send("accessibilityElementAtIndex:", int64_t{0}).send("accessibilityLabel").stringOr(),
            "Ann, Red, May 1, 2020, ");

  Value bare = header(makeRect(0, 0, 320, 50), false);
  for (const char* key : {"_artistLabel", "_albumLabel"}) bare.object()->variable(key).send("setText:", "");
  EXPECT_EQ(bare.send("accessibilityLabel").stringOr(), "May 1, 2020, ");
  EXPECT_EQ(bare.send("accessibilityElementCount").integerValue(), 1);
  bare.object()->variable("_releaseDateLabel").send("setText:", Value());
  EXPECT_EQ(bare.send("accessibilityLabel").stringOr("(nil)"), "");
}

TEST_F(AppmarketTest, HeaderLanguageIsTheStoresWhenTheFrameworkPluginAnswersIt) {
  AXSafeClassFromString("VKStoreController").send("sharedInstance").send("setStoreContentLanguage:", "sv");
  EXPECT_TRUE(header({}, false).send("accessibilityLanguage").isNil()) << "only the framework's plug-in answers it";
  loadBundle("Mediamart");
  Value h = header({}, false);
  EXPECT_EQ(h.send("accessibilityLanguage").stringOr(), "sv");
  EXPECT_EQ(h.send("accessibilityElementAtIndex:", int64_t{0}).send("accessibilityLanguage").stringOr(), "sv");
}

TEST_F(AppmarketTest, HeaderHitTestUsesTheEventsWindowLocation) {
  Value h = header(makeRect(0, 0, 320, 50), true);
  const Value offer = h.object()->variable("_offerButton");
  const Value track = h.send("accessibilityElementAtIndex:", int64_t{0});
  struct Case {
    const char* name;
    std::optional<ZRPoint> location;
    Value expected;
  };
  const std::vector<Case> cases = {
      {"on the offer button, which lies over the track", ZRPoint{250, 20}, offer},
      {"elsewhere on the header", ZRPoint{20, 20}, track},
      {"outside", ZRPoint{20, 80}, Value()},
      {"no low-level event: (0, 0)", std::nullopt, track},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Value hit =
        h.send("_accessibilityHitTest:withEvent:", ZRPoint{250, 20}, event(k.location ? &*k.location : nullptr));
    EXPECT_EQ(hit.object(), k.expected.object());
  }
  h.send("setFrame:", makeRect(10, 10, 320, 50));
  EXPECT_TRUE(h.send("_accessibilityHitTest:withEvent:", ZRPoint{20, 20}, event(nullptr)).isNil())
      << "(0, 0) is now outside every child";
}

TEST_F(AppmarketTest, ReleasedHeaderDetachesItsChildren) {
  Value h = header(makeRect(0, 0, 320, 50), true);
  h.send("dealloc");
  EXPECT_EQ(calls(h), std::vector<std::string>{"dealloc"}) << "nothing cached: only the host's dealloc";

  const Value track = h.send("accessibilityElementAtIndex:", int64_t{0});
  EXPECT_TRUE(track.send("accessibilityContainer").isEqual(h));
  h.send("dealloc");
  EXPECT_TRUE(track.send("accessibilityContainer").isNil());
  EXPECT_EQ(calls(h), (std::vector<std::string>{"dealloc", "dealloc"}));
}

}  // namespace
