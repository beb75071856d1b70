#include "accessibility/Videos/tests/FakeVideosHost.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"

namespace {

using namespace ax;
using videostest::label;

constexpr const char* kBundle = "com.orvane.Videos.axbundle";

class VideosTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    videostest::declareVideosHost();
    // A toolkit whose scroll-parent lookup is not simply the superview, so
    // that the plug-in's answer for the detail header can be told apart.
    PlainCategory("VLView").method("_accessibilityParentForFindingScrollParent", "object()",
                                   [](Call& c) -> Value { return c.self().send("window"); });
    loadBundle("Videos");
  }
  std::string t(std::string_view key) { return text(kBundle, key); }
};

TEST_F(VideosTest, GlueInstallsItsSeventeenCategoriesInOrderOnce) {
  ASSERT_EQ(manager().passes().size(), 1u);
  const ValidationPass& pass = manager().passes()[0];
  EXPECT_EQ(pass.target, "Videos AX Bundle");
  EXPECT_EQ(pass.overrideProcessName, "Videos");
  EXPECT_FALSE(pass.debugBuild);
  EXPECT_EQ(pass.installed,
            (std::vector<std::string>{"VideosContentRatingViewAccessibility",
                                      "VideosDetailHeaderViewAccessibility",
                                      "VideosDetailViewControllerAccessibility",
                                      "VideosPlaybackViewControllerAccessibility",
                                      "VideosPosterCollectionViewCellAccessibility",
                                      "VideosVLViewAccessibility",
                                      "VideosTVEpisodeTableViewCellAccessibility",
                                      "VideosChaptersTableViewControllerAccessibility",
                                      "VideosTVEpisodesTableViewControllerAccessibility",
                                      "VideosRelatedStoreItemsCollectionViewControllerAccessibility",
                                      "VideosVLCollectionViewAccessibility",
                                      "VideosVLTableViewCellAccessibility",
                                      "VideosRentalCollectionViewCellAccessibility",
                                      "VideosExtrasLockupElementViewControllerAccessibility",
                                      "VideosVLTableViewAccessibility",
                                      "VideosItemOfferButtonAccessibility",
                                      "VideosContentRatingWrapperViewAccessibility"}));
  for (const auto& failure : manager().failures()) ADD_FAILURE() << failure.check;

  const Value glue = AXSafeClassFromString("AXVideosGlue");
  glue.send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);
  EXPECT_TRUE(glue.respondsToSelector("accessibilityBundles"));
  EXPECT_TRUE(glue.send("accessibilityBundles").isNil());
}

TEST_F(VideosTest, ContentRatingsReadAsText) {
  Value rating = vl::makeView("VideosContentRatingView", {});
  rating.send("setText:", "PG-13");
  EXPECT_TRUE(rating.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(rating.send("accessibilityLabel").stringOr(), "PG-13");
  EXPECT_EQ(rating.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitStaticText);

  Value wrapper = testkit::PluginTest::hostObject("VideosContentRatingWrapperView", {{"_ratingText", "TV-MA"}});
  EXPECT_TRUE(wrapper.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(wrapper.send("accessibilityLabel").stringOr(), "TV-MA");
}

TEST_F(VideosTest, PlayButtonIsLabelledWhenHandedOutAndOnLoad) {
  Value header = vl::makeView("VideosDetailHeaderView", {});
  Value button = header.send("playButton");
  EXPECT_EQ(button.send("accessibilityLabel").stringOr(), t("play.button"));
  EXPECT_EQ(button.send("accessibilityIdentifier").stringOr(), "PlayButton");

  Value other = vl::makeView("VideosDetailHeaderView", {});
  Value preset = vl::makeView("VLButton", {});
  other.object()->setVariable("_playButton", preset);
  other.send("_accessibilityLoadAccessibilityInformation");
  EXPECT_EQ(preset.send("accessibilityLabel").stringOr(), "Play");
  // A header without a button loads without failing.
  vl::makeView("VideosDetailHeaderView", {}).send("_accessibilityLoadAccessibilityInformation");
}

TEST_F(VideosTest, DetailPageMarksItsArtworkAndViewsWhenLoaded) {
  Value controller = make("VideosDetailViewController");
  Value view = controller.send("view");
  Value artwork = controller.send("artworkView");
  EXPECT_TRUE(artwork.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(artwork.send("accessibilityLabel").stringOr(), "Poster");
  EXPECT_EQ(view.send("accessibilityIdentifier").stringOr(), "VideosDetailView");
  Value header = controller.send("headerContainmentView");
  EXPECT_EQ(header.send("accessibilityIdentifier").stringOr(), "AXContainedInCollectionView");

  // The header scrolls with the view it sits in; other views keep the
  // toolkit's lookup.
  EXPECT_TRUE(header.send("_accessibilityParentForFindingScrollParent").isEqual(header.send("superview")));
  EXPECT_TRUE(artwork.send("_accessibilityParentForFindingScrollParent").isEqual(artwork.send("window")));
}

TEST_F(VideosTest, UnchangedInsetsKeepTheScrollPositionForTheScreenReader) {
  const struct Case {
    const char* name;
    bool readwell;
    VLEdgeInsets next;
    ZRPoint offset;
  } cases[] = {
      {"reader on, insets unchanged", true, {64, 0, 49, 0}, {0, 300}},
      {"reader on, insets changed", true, {20, 0, 0, 0}, {0, -20}},
      {"reader off", false, {64, 0, 49, 0}, {0, -64}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    vl::AssistiveState::shared().readwellRunning = tc.readwell;
    Value controller = make("VideosDetailViewController");
    controller.send("view");
    Value scroll = controller.send("childContentScrollView");
    scroll.send("setContentInset:", VLEdgeInsets{64, 0, 49, 0});
    scroll.send("setContentOffset:", ZRPoint{0, 300});
    controller.object()->setVariable("_nextInset", tc.next);
    controller.send("_updateContentInsets");
    EXPECT_EQ(scroll.send("contentOffset").pointValue(), tc.offset);
  }
}

TEST_F(VideosTest, VisibleContentInsetFollowsTheLayoutGuidesAndTheFloatingHeader) {
  Value controller = make("VideosDetailViewController");
  controller.send("view");
  controller.send("topLayoutGuide").send("setLength:", 64.0);
  controller.send("bottomLayoutGuide").send("setLength:", 49.0);
  Value scroll = controller.send("childContentScrollView");
  controller.send("_updateContentInsets");
  EXPECT_EQ(scroll.send("_accessibilityVisibleContentInset").insetsValue(), (VLEdgeInsets{64, 0, 49, 0}));
  controller.object()->setVariable("_shouldFloatHeader", true);
  controller.send("_updateContentInsets");
  EXPECT_EQ(scroll.send("_accessibilityVisibleContentInset").insetsValue(), (VLEdgeInsets{0, 0, 49, 0}));

  // Without a scroll view only the host's update runs.
  controller.object()->setVariable("_childContentScrollView", Value());
  controller.send("_updateContentInsets");
}

TEST_F(VideosTest, TablesInsideTheDetailPageUseItsHeaderAndDoNotScrollTheirRows) {
  // Inside: a table under the detail controller's view.
  Value detail = make("VideosDetailViewController");
  Value table = vl::makeView("VLTableView", makeRect(0, 200, 320, 280));
  vl::addSubview(detail.send("view"), table);
  Value cell = vl::makeView("VLTableViewCell", makeRect(0, 900, 320, 44));
  vl::addSubview(table, cell);
  EXPECT_EQ(arrayItems(table.send("_accessibilitySupplementaryHeaderViews")),
            (std::vector<Value>{detail.send("headerContainmentView")}));
  EXPECT_TRUE(cell.send("_accessibilityShouldBypassScrollToVisibleWithChild").boolValue());
  EXPECT_FALSE(cell.send("_accessibilityScrollToVisible").boolValue());
  EXPECT_EQ(table.send("contentOffset").pointValue(), (ZRPoint{0, 0}));

  // A detail page without a header view gives none.
  detail.object()->setVariable("_headerContainmentView", Value());
  EXPECT_TRUE(table.send("_accessibilitySupplementaryHeaderViews").isNil());

  // Outside: the toolkit's answers.
  Value plain = make("VLViewController");
  Value otherTable = vl::makeView("VLTableView", makeRect(0, 0, 320, 480));
  vl::addSubview(plain.send("view"), otherTable);
  Value own = vl::makeView("VLView", {});
  otherTable.send("setTableHeaderView:", own);
  EXPECT_EQ(arrayItems(otherTable.send("_accessibilitySupplementaryHeaderViews")), (std::vector<Value>{own}));
  Value otherCell = vl::makeView("VLTableViewCell", makeRect(0, 900, 320, 44));
  vl::addSubview(otherTable, otherCell);
  EXPECT_FALSE(otherCell.send("_accessibilityShouldBypassScrollToVisibleWithChild").boolValue());
}

TEST_F(VideosTest, ExtrasArtworkIsAButtonThatPlaysTheExtra) {
  Value artwork = vl::makeView("VideosExtrasConstrainedArtworkContainerView", {});
  Value titled = testkit::PluginTest::hostObject("VideosExtrasLockupElementViewController",
                                                 {{"_artworkContainerView", artwork}, {"_titleLabel", label("Trailer")}});
  titled.send("viewDidAppear:", true);
  EXPECT_TRUE(artwork.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(artwork.send("accessibilityLabel").stringOr(), "Play Trailer");
  EXPECT_EQ(artwork.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitButton);

  Value untitledArtwork = vl::makeView("VideosExtrasConstrainedArtworkContainerView", {});
  Value untitled = testkit::PluginTest::hostObject("VideosExtrasLockupElementViewController",
                                                   {{"_artworkContainerView", untitledArtwork}});
  untitled.send("_accessibilityLoadAccessibilityInformation");
  EXPECT_EQ(untitledArtwork.send("accessibilityLabel").stringOr(), "Play extra");
}

TEST_F(VideosTest, DownloadButtonSpeaksItsProgress) {
  const struct Case {
    int64_t type;
    const char* title;
    double progress;
    const char* label;
    const char* value;
    bool updatesFrequently;
  } cases[] = {
      {0, nullptr, 0, "Download", nullptr, false},
      {0, "Get", 0, "Get", nullptr, false},
      {1, nullptr, 0, nullptr, "Connecting", false},
      {2, nullptr, 0.25, nullptr, "Downloading, 25%", true},
      {3, "Season 1", 0.5, "Season 1", "Downloading, 50%", true},
      {4, nullptr, 0.75, nullptr, "Paused, 75%", false},
      {7, nullptr, 0.75, nullptr, nullptr, false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.type);
    Value button = vl::makeView("VideosItemOfferButton", {});
    button.send("setTitle:", tc.title ? Value(tc.title) : Value());
    button.send("setProgressType:", tc.type);
    button.send("setProgress:", tc.progress);
    EXPECT_TRUE(button.send("isAccessibilityElement").boolValue());
    const Value labelValue = button.send("accessibilityLabel");
    const Value value = button.send("accessibilityValue");
    if (tc.label) EXPECT_EQ(labelValue.stringOr(), tc.label);
    else EXPECT_TRUE(labelValue.isNil()) << labelValue.description();
    if (tc.value) EXPECT_EQ(value.stringOr(), tc.value);
    else EXPECT_TRUE(value.isNil()) << value.description();
    const uint64_t traits = button.send("accessibilityTraits").unsignedValue();
    EXPECT_TRUE(traits & vl::VLAccessibilityTraitButton);
    EXPECT_EQ((traits & vl::VLAccessibilityTraitUpdatesFrequently) != 0, tc.updatesFrequently);
  }
}

}  // namespace
