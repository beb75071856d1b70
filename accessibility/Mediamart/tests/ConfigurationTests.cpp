/*
 * Checks what the plug-in adds to cell configurations, banners and the configuration cache. Each
 * test fills the fake host's classes through the shared helpers, sends an accessibility selector
 * and compares the answer. Labels are built from the text lines in "_strings", with star text from
 * the represented item and a suffix from the media icon type. Language and bundle identifier are
 * shared state that the tests change midway, which shows that they are read anew on each call.
 */
#include "accessibility/Mediamart/tests/MediamartTest.h"
#include "platform/axruntime/MainBundle.h"

namespace {

using namespace ax;
using storetest::configuration;
using storetest::item;

TEST_F(MediamartTest, ConfigurationLabelsJoinTheirLinesInTheirOrder) {
  struct Case {
    const char* cls;
    std::vector<Value> lines;
    // Nil leaves the configuration without a represented object, so no star text can come from it.
    Value item;
    int64_t mediaIconType;
    Value expected;
  };
  // Rows list the lines in the host's storage order and the label in its spoken order, which
  // differs by class. The review row stores body, title, author and reads title, stars, author,
  // body. Its average 0.7 is a fraction of five stars: 0.7 * 5 = 3.5.
  const std::vector<Case> cases = {
      {"VKButtonCellConfiguration", {"Redeem", "ignored"}, {}, 0, "Redeem"},
      {"VKCompletionCellConfiguration", {"jazz"}, {}, 0, "jazz"},
      {"VKLoadMoreCellConfiguration", {"Load more"}, {}, 0, "Load more"},
      {"VKLoadMoreMediaCellConfiguration", {"More", "12 songs"}, {}, 0, "12 songs, More"},
      {"VKReviewsHeaderCellConfiguration", {"Reviews", "Ratings"}, item(0.7f, 3), 0, "Ratings, 3.5 stars, Reviews"},
      {"VKReviewsHeaderCellConfiguration", {"Reviews", "Ratings"}, {}, 0, "Ratings, Reviews"},
      {"VKReviewCellConfiguration",
       {"Loved it", "Great", "by Ann"},
       item(0.7f, 1),
       0,
       "Great, 3.5 stars, by Ann, Loved it"},
      {"VKShortLinkCellConfiguration", {Value(), "one", "two", "three"}, {}, 0, "two, three, one"},
      {"VKTallLinkCellConfiguration",
       {"x", "one", "two", "three", "four"},
       item(0.9f, 0),
       0,
       "four, one, three, two"},  // no ratings: no stars, whatever the average
      {"VKTallLinkCellConfiguration",
       {"x", "one", "two", "three", "four"},
       item(0.9f, 12),
       0,
       "four, one, 4.5 stars, three, two"},
      {"VKThreeLineTrackCellConfiguration",
       {"Album", "2:31", "Artist", "Song"},
       {},
       2,
       "Song, Artist, 2:31, Album, Video"},
      {"VKThreeLineTrackCellConfiguration",
       {"Album", "2:31", "Artist", "Song"},
       {},
       1,
       "Song, Artist, 2:31, Album, Ringtone"},
      {"VKThreeLineTrackCellConfiguration", {"Album", "2:31", "Artist", "Song"}, {}, 0, "Song, Artist, 2:31, Album"},
      {"VKTwoLineTrackCellConfiguration", {"", "Song", "Artist"}, {}, 2, "Artist, Song, Video"},
      {"VKTwoLineTrackCellConfiguration", {"E", "Song", "Artist"}, {}, 0, "Artist, Song, Explicit"},
      {"VKTwoLineTrackCellConfiguration", {Value(), "Song", "Artist"}, {}, 0, "Artist, Song"},
      // Fewer lines than the label reads: the missing ones are left out.
      {"VKShortLinkCellConfiguration", {"only"}, {}, 0, Value()},
      {"VKTallLinkCellConfiguration", {}, item(0.5f, 2), 0, "2.5 stars"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.cls) + " " + k.expected.description());
    Value config = configuration(k.cls, k.lines, k.item);
    // Zero is skipped because the property exists just on the item configurations; most rows use
    // classes without that setter.
    if (k.mediaIconType) config.send("setMediaIconType:", k.mediaIconType);
    // Whole values are compared rather than their text, so a row can expect nil, as the short link
    // with a single line does.
    EXPECT_EQ(config.send("accessibilityLabel"), k.expected);
  }
  EXPECT_EQ(configuration("VKReviewCellConfiguration", {"a"}).send("accessibilityTraits").unsignedValue(),
            vl::VLAccessibilityTraitNone);
}

TEST_F(MediamartTest, ConfigurationLabelsReloadTheLinesFirst) {
  ClassBuilder("RefreshingButtonCellConfiguration", "VKButtonCellConfiguration")
      .method("reloadStrings", "void()", [](Call& c) -> Value {
        // Swaps the whole array, so the label reads "Fresh" only if it sends reloadStrings before
        // it fetches the lines. Fetching first would give "Stale".
        c.selfObject()->setVariable("_strings", makeMutableArray({"Fresh"}));
        return {};
      });
  EXPECT_EQ(configuration("RefreshingButtonCellConfiguration", {"Stale"}).send("accessibilityLabel").stringOr(),
            "Fresh");
  // A configuration without a strings array reads nothing.
  EXPECT_TRUE(make("VKButtonCellConfiguration").send("accessibilityLabel").isNil());
}

TEST_F(MediamartTest, BannerReadsFeaturedAppOnlyInTheAppStore) {
  // The line "Banner" must not show up in the text: a banner's answer is a fixed phrase chosen by
  // the running application.
  Value banner = configuration("VKBannerCellConfiguration", {"Banner"});
  EXPECT_EQ(banner.send("accessibilityTableViewCellText").stringOr(), "Featured album");
  MainBundle::shared().bundleIdentifier = "com.orvane.Wareport";
  EXPECT_EQ(banner.send("accessibilityTableViewCellText").stringOr(), "Featured app");
  // The store's identifier with a suffix must not count as the store, so a prefix match would fail
  // here.
  MainBundle::shared().bundleIdentifier = "com.orvane.Wareport.extension";
  EXPECT_EQ(banner.send("accessibilityTableViewCellText").stringOr(), "Featured album");

  EXPECT_TRUE(banner.send("accessibilityLanguage").isNil());
  AXSafeClassFromString("VKStoreController").send("sharedInstance").send("setStoreContentLanguage:", "ja");
  EXPECT_EQ(banner.send("accessibilityLanguage").stringOr(), "ja");
}

TEST_F(MediamartTest, CacheKeepsAConfigurationPerRow) {
  // A class of its own for the first entry shows where the cache takes the class of new entries
  // from: the first entry, not the last, which is a button configuration here.
  ClassBuilder("VKSpecialTrackConfiguration", "VKThreeLineTrackCellConfiguration");
  Value first = make("VKSpecialTrackConfiguration");
  Value second = make("VKButtonCellConfiguration");
  Value third = make("VKButtonCellConfiguration");
  Value cache = hostObject("VKCellConfigurationCache", {{"_configurations", makeMutableArray({first, second, third})}});
  EXPECT_TRUE(cache.send("configurationForRow:", uint64_t{1}).isEqual(second));

  // Row 3 is one past the three stored entries. The array grows to eight in one go, so rows 4 to 7
  // are already there for later lookups.
  const Value fourth = cache.send("configurationForRow:", uint64_t{3});
  const std::vector<Value> grown = arrayItems(cache.object()->variable("_configurations"));
  // Asserted, since the checks below index up to entry 7.
  ASSERT_EQ(grown.size(), 8u);
  EXPECT_TRUE(fourth.isEqual(grown[3]));
  for (size_t i = 3; i < grown.size(); ++i) EXPECT_TRUE(grown[i].isMemberOfClass("VKSpecialTrackConfiguration"));
  EXPECT_TRUE(cache.send("configurationForRow:", uint64_t{7}).isEqual(grown[7])) << "no growth within the cache";
  EXPECT_EQ(arrayItems(cache.object()->variable("_configurations")).size(), 8u);

  cache.send("setCellReuseSource:", make("QNObject"));
  EXPECT_TRUE(storetest::calls(cache).empty()) << "the host's reuse source is never set";

  // With no first entry there is no class to grow with, so an empty array and a missing one both
  // answer nil instead of an entry.
  Value empty = hostObject("VKCellConfigurationCache", {{"_configurations", makeMutableArray()}});
  EXPECT_TRUE(empty.send("configurationForRow:", uint64_t{0}).isNil());
  EXPECT_TRUE(make("VKCellConfigurationCache").send("configurationForRow:", uint64_t{0}).isNil());
}

}  // namespace
