#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

// The song-sharing app: its classes carry the module prefix.
class SongchatTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("Songchat.LaunchMusicCellView", "VLView").property("accessibilityLaunchMusicLabel", "object");
    ClassBuilder("Songchat.TrackCellView", "VLView")
        .property("nowPlaying", "bool", "isNowPlaying")
        .property("explicit", "bool", "isExplicit")
        .property("title", "object")
        .property("artist", "object");
    ClassBuilder("Songchat.SharingCollectionViewHeader", "VLView")
        .property("accessibilityAttributionImageView", "object")
        .property("accessibilityShareRecentlyPlayedLabel", "object")
        .method("layoutSubviews", "void()", [](Call& c) -> Value {
          c.self().send("setTag:", c.self().send("tag").integerValue() + 1);  // counts the passes
          return {};
        });
    loadBundle("Songchat");
  }
};

TEST_F(SongchatTest, TheHostPassesEveryCheckAndASecondInitializationDoesNothing) {
  for (const auto& failure : manager().failures()) ADD_FAILURE() << failure.check;
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Songchat Bundle");
  EXPECT_EQ(manager().passes()[0].installed,
            (std::vector<std::string>{"LaunchMusicCellViewAccessibility", "TrackCellViewAccessibility",
                                      "SharingCollectionViewHeaderAccessibility"}));
  AXSafeClassFromString("AXSongchatGlue").send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);
  EXPECT_TRUE(AXSafeClassFromString("AXSongchatGlue").send("accessibilityBundles").isNil());
}

TEST_F(SongchatTest, TrackCellsAreButtonsReadWithTheirMarksInOrder) {
  struct Case {
    bool playing;
    bool isExplicit;
    const char* title;
    const char* artist;
    const char* label;
  };
  for (const Case& k : std::vector<Case>{
           {true, true, "Midnight Drive", "The Lanterns", "Now playing, Midnight Drive, The Lanterns, Explicit"},
           {false, false, "Midnight Drive", "The Lanterns", "Midnight Drive, The Lanterns"},
           {false, true, "Interlude", nullptr, "Interlude, Explicit"},
           {true, false, "Interlude", "", "Now playing, Interlude"},
           {false, false, nullptr, nullptr, ""},
       }) {
    SCOPED_TRACE(k.label);
    Value cell = vl::makeView("Songchat.TrackCellView", makeRect(0, 0, 300, 60));
    cell.send("setNowPlaying:", k.playing);
    cell.send("setExplicit:", k.isExplicit);
    cell.send("setTitle:", k.title);
    cell.send("setArtist:", k.artist);
    EXPECT_EQ(testkit::dumpElementTree(cell),
              std::string("Songchat.TrackCellView \"") + k.label + "\" traits=button frame={0, 0, 300, 60}\n");
  }
}

TEST_F(SongchatTest, TheLaunchCellIsAButtonReadByItsCaption) {
  Value cell = vl::makeView("Songchat.LaunchMusicCellView", makeRect(0, 300, 300, 44));
  Value caption = vl::makeView("VLLabel", makeRect(10, 10, 200, 20));
  caption.send("setText:", "Open Music");
  cell.send("setAccessibilityLaunchMusicLabel:", caption);
  vl::addSubview(cell, caption);
  EXPECT_EQ(testkit::dumpElementTree(cell),
            "Songchat.LaunchMusicCellView \"Open Music\" traits=button frame={0, 300, 300, 44}\n");
  cell.send("setAccessibilityLaunchMusicLabel:", Value());
  EXPECT_TRUE(cell.send("accessibilityLabel").isNil());
}

TEST_F(SongchatTest, TheHeaderLabelsTheLogoAndReadsTheCaptionAsHeaderAfterEachLayout) {
  Value header = vl::makeView("Songchat.SharingCollectionViewHeader", makeRect(0, 0, 390, 120));
  Value logo = vl::makeView("VLImageView", makeRect(20, 10, 100, 30));
  Value caption = vl::makeView("VLLabel", makeRect(20, 60, 300, 30));
  caption.send("setText:", "Share recently played");
  vl::addSubview(header, logo);
  vl::addSubview(header, caption);
  header.send("setAccessibilityAttributionImageView:", logo);
  header.send("setAccessibilityShareRecentlyPlayedLabel:", caption);
  EXPECT_EQ(testkit::dumpElementTree(header),
            "VLLabel \"Share recently played\" traits=staticText frame={20, 60, 300, 30}\n");

  header.send("layoutSubviews");
  EXPECT_EQ(header.send("tag").integerValue(), 1) << "the host's layout runs";
  EXPECT_EQ(testkit::dumpElementTree(header),
            "VLImageView \"Orvane Music\" traits=image frame={20, 10, 100, 30}\n"
            "VLLabel \"Share recently played\" traits=header frame={20, 60, 300, 30}\n");

  // Views of other classes receive nothing.
  Value other = vl::makeView("Songchat.SharingCollectionViewHeader", makeRect(0, 0, 390, 120));
  Value button = vl::makeView("VLButton", makeRect(0, 0, 10, 10));
  other.send("setAccessibilityAttributionImageView:", button);
  other.send("setAccessibilityShareRecentlyPlayedLabel:", button);
  other.send("_accessibilityLoadAccessibilityInformation");
  EXPECT_TRUE(button.send("accessibilityLabel").isNil());
  EXPECT_EQ(button.send("accessibilityTraits").unsignedValue() & vl::VLAccessibilityTraitHeader, 0u);
}

}  // namespace
