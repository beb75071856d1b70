#include "accessibility/Videos/tests/FakeVideosHost.h"
#include "accessibility/common/testing/PluginTest.h"

namespace {

using namespace ax;
using videostest::label;

class TVTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    videostest::declareVideosHost();
    ClassBuilder("_TVInfoCellView", "VLView")
        .property("headerContentView", "object")
        .property("dataViews", "object");
    loadBundle("TV");
  }
};

TEST_F(TVTest, GlueInstallsTheSharedCategoriesAndItsOwnOnce) {
  ASSERT_EQ(manager().passes().size(), 1u);
  const ValidationPass& pass = manager().passes()[0];
  EXPECT_EQ(pass.target, "TV App AX Bundle");
  EXPECT_EQ(pass.overrideProcessName, "TV");
  ASSERT_EQ(pass.installed.size(), 17u);
  EXPECT_EQ(pass.installed.front(), "VideosContentRatingViewAccessibility");
  EXPECT_EQ(pass.installed[15], "VideosItemOfferButtonAccessibility");
  EXPECT_EQ(pass.installed.back(), "_TVInfoCellViewAccessibility");
  for (const auto& failure : manager().failures()) ADD_FAILURE() << failure.check;

  const Value glue = AXSafeClassFromString("AXTVAppGlue");
  glue.send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);
  EXPECT_FALSE(glue.respondsToSelector("accessibilityBundles"));
  EXPECT_TRUE(AXSafeClassFromString("VideosContentRatingWrapperViewAccessibility").isNil())
      << "the wrapper category is not part of this plug-in";
}

TEST_F(TVTest, TheContentRatingWrapperKeepsItsOwnAccessibility) {
  Value wrapper = hostObject("VideosContentRatingWrapperView", {{"_ratingText", "TV-MA"}});
  EXPECT_FALSE(wrapper.send("isAccessibilityElement").boolValue());
  EXPECT_TRUE(wrapper.send("accessibilityLabel").isNil());
}

TEST_F(TVTest, AnInformationCellIsOneElementHeaderFirst) {
  Value header = vl::makeView("VLView", {});
  header.send("setAccessibilityLabel:", "Cast");
  Value cell = vl::makeView("_TVInfoCellView", {});
  cell.send("setHeaderContentView:", header);
  cell.send("setDataViews:", makeArray({label("Ann"), label("Bo"), label("Cy")}));
  EXPECT_TRUE(cell.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(cell.send("accessibilityLabel").stringOr(), "Cast, Ann, Bo, Cy");

  cell.send("setHeaderContentView:", Value("not a view"));
  EXPECT_EQ(cell.send("accessibilityLabel").stringOr(), "Ann, Bo, Cy");
  cell.send("setHeaderContentView:", header);
  cell.send("setDataViews:", label("not an array"));
  EXPECT_EQ(cell.send("accessibilityLabel").stringOr(), "Cast");
}

TEST_F(TVTest, SharedCategoriesReadThisPluginsTable) {
  // This table names the artwork differently from the videos app's.
  Value controller = make("VideosDetailViewController");
  controller.send("view");
  EXPECT_EQ(controller.send("artworkView").send("accessibilityLabel").stringOr(), "Artwork");
  Value header = vl::makeView("VideosDetailHeaderView", {});
  EXPECT_EQ(header.send("playButton").send("accessibilityLabel").stringOr(), "Play");

  vl::AssistiveState::shared().readwellRunning = true;
  Value overlay = vl::makeView("VideosPlaybackOverlayView", {});
  Value player = hostObject("VideosPlaybackViewController",
                            {{"_overlayView", overlay}, {"_overlayViewVisible", true}, {"_hostAllowsHide", true}});
  player.send("_overlayIdleTimerFired:", Value());
  EXPECT_TRUE(player.object()->variable("_overlayViewVisible").boolValue());
  player.send("_handleSingleTap:", Value());
  EXPECT_FALSE(player.object()->variable("_overlayViewVisible").boolValue());
  ASSERT_EQ(events().notifications.size(), 2u);
  EXPECT_EQ(events().notifications[1].argument.stringOr(), "Controls hidden");
}

}  // namespace
