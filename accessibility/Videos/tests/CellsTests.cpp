#include "accessibility/Videos/tests/FakeVideosHost.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Storage.h"

namespace {

using namespace ax;
using videostest::indexPath;
using videostest::label;

class CellsTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    videostest::declareVideosHost();
    loadBundle("Videos");
  }

  struct Poster {
    const char* title = "";
    const char* subtitle = "";
    const char* placeholder = nullptr;
    const char* artist = nullptr;
    bool cloud = false;
    bool deletable = false;
    uint64_t badge = 0;
  };
  static Value posterCell(const Poster& p, std::string_view cls = "VideosPosterCollectionViewCell") {
    Value cell = vl::makeView(cls, makeRect(0, 0, 100, 150));
    cell.send("setTitleLabel:", label(p.title));
    cell.send("setSubtitleLabel:", label(p.subtitle));
    Value artwork = vl::makeView("VideosArtworkView", {});
    artwork.send("setPlaceholderTitle:", p.placeholder ? Value(p.placeholder) : Value());
    cell.send("setArtworkView:", artwork);
    Value editing = vl::makeView("VLButton", makeRect(80, 0, 20, 20));
    editing.send("setHidden:", !p.deletable);
    vl::addSubview(cell, editing);
    cell.send("setEditingButton:", editing);
    cell.send("setShowCloudIcon:", p.cloud);
    cell.send("setBadgeCount:", p.badge);
    if (p.artist) _accessibilitySetRetainedValue(cell, Value(p.artist), "AXArtistName");
    return cell;
  }

  static Value relatedController(std::vector<Value> items) {
    Value controller = make("VideosRelatedStoreItemsCollectionViewController");
    controller.send("setRelatedItems:", makeArray(std::move(items)));
    return controller;
  }
  static Value lookupItem(const char* artist) {
    Value item = make("RWLookupItem");
    item.send("setArtistName:", artist);
    return item;
  }
};

TEST_F(CellsTest, PosterCellLabelsJoinTheirParts) {
  const struct Case {
    const char* name;
    Poster poster;
    const char* label;
  } cases[] = {
      {"title and subtitle", {"Lanternfall", "2011", "Placeholder"}, "Lanternfall, 2011"},
      {"empty labels read the placeholder", {"", "", "Placeholder"}, "Placeholder"},
      {"artist of a related item", {"Lanternfall", "", nullptr, "Brightwater"}, "Lanternfall, Brightwater"},
      {"cloud badge", {"Lanternfall", "", nullptr, nullptr, true}, "Lanternfall, In the cloud"},
      {"deletable with unplayed episodes",
       {"Lanternfall", "2011", nullptr, "Brightwater", true, true, 3},
       "Delete Lanternfall, 2011, Brightwater, In the cloud, 3 unplayed episodes"},
      {"nothing at all", {"", ""}, nullptr},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    Value cell = posterCell(tc.poster);
    EXPECT_TRUE(cell.send("isAccessibilityElement").boolValue());
    const Value l = cell.send("accessibilityLabel");
    if (tc.label) EXPECT_EQ(l.stringOr(), tc.label);
    else EXPECT_TRUE(l.isNil()) << l.description();
  }
}

TEST_F(CellsTest, ADeletablePosterHintsAndActivatesItsDeleteButton) {
  Value cell = posterCell({"Lanternfall", "", nullptr, nullptr, false, true});
  EXPECT_EQ(cell.send("accessibilityHint").stringOr(), "Double-tap to delete this video.");
  Value editing = cell.send("editingButton");
  EXPECT_EQ(cell.send("accessibilityActivationPoint").pointValue(),
            editing.send("accessibilityActivationPoint").pointValue());
  EXPECT_EQ(cell.send("accessibilityActivationPoint").pointValue(), (ZRPoint{90, 10}));

  Value plain = posterCell({"Lanternfall"});
  EXPECT_TRUE(plain.send("accessibilityHint").isNil());
  EXPECT_EQ(plain.send("accessibilityActivationPoint").pointValue(), (ZRPoint{50, 75}));
}

TEST_F(CellsTest, RentalCellsReadPlaceholderThenTitle) {
  Value cell = posterCell({"Rented", "", "Poster of Rented"}, "VideosRentalCollectionViewCell");
  EXPECT_EQ(cell.send("accessibilityLabel").stringOr(), "Poster of Rented, Rented");
  cell.send("setTitleLabel:", vl::makeView("VLView", {}));
  EXPECT_EQ(cell.send("accessibilityLabel").stringOr(), "Poster of Rented") << "a title that is no label adds nothing";
}

TEST_F(CellsTest, EpisodeCellsAddTheirPlayedState) {
  const struct Case {
    int64_t state;
    const char* label;
  } cases[] = {{0, "Pilot"}, {1, "Pilot, Partially played"}, {2, "Pilot, Unplayed"}, {3, "Pilot"}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.state);
    Value cell = hostObject("VideosTVEpisodeTableViewCell", {{"_playedState", tc.state}});
    cell.send("textLabel").send("setText:", "Pilot");
    EXPECT_EQ(cell.send("accessibilityLabel").stringOr(), tc.label);
    EXPECT_EQ(cell.send("tableTextAccessibleLabel:", "ignored").stringOr(), tc.label);
  }
}

TEST_F(CellsTest, EpisodeRowsReadTextTitleAndDuration) {
  Value controller = make("VideosTVEpisodesTableViewController");
  auto row = [&](uint64_t number) {
    Value entity = make("VYMediaEntity");
    entity.send("setProperties:", makeDictionary({{"title", "Pilot"}, {"VYMediaItemPropertyEpisodeNumber", number}}));
    entity.send("setPlaybackDuration:", 2730.0);
    Value cell = make("VLTableViewCell");
    controller.send("configureCell:atIndexPath:withEntity:invalidationContext:", cell, indexPath(0), entity, Value());
    return cell.send("accessibilityLabel").stringOr();
  };
  EXPECT_EQ(row(1), "Pilot, Episode 1, 45 minutes, 30 seconds");
  EXPECT_EQ(row(99), "Pilot, 45 minutes, 30 seconds") << "a title that raises is left out";
}

TEST_F(CellsTest, ChapterRowsAreNumberedFromOneAndTimedByTheirChapter) {
  std::vector<Value> chapters;
  for (double time : {0.0, 65.0}) {
    Value chapter = make("VYMediaChapter");
    chapter.send("setPlaybackTime:", time);
    chapters.push_back(chapter);
  }
  Value item = make("VYMediaItem");
  item.send("setChapters:", makeArray(chapters));
  Value controller = make("VideosChaptersTableViewController");
  controller.send("setItem:", item);
  auto row = [&](int64_t r) {
    return controller.send("tableView:cellForRowAtIndexPath:", Value(), indexPath(r)).send("accessibilityLabel").stringOr();
  };
  EXPECT_EQ(row(0), "Row 0, Chapter 1, 0 seconds");
  EXPECT_EQ(row(1), "Row 1, Chapter 2, 1 minute, 5 seconds");
  EXPECT_EQ(row(5), "Row 5, Chapter 6, 0 seconds") << "no chapter at that row";
  controller.send("setItem:", make("QNObject"));
  EXPECT_EQ(row(1), "Row 1, Chapter 2, 0 seconds") << "an item of another class";
}

TEST_F(CellsTest, RelatedItemCellsCarryTheirArtist) {
  Value controller = relatedController({lookupItem("Brightwater"), make("QNObject")});
  Value first = controller.send("collectionView:cellForItemAtIndexPath:", Value(), indexPath(0));
  EXPECT_EQ(_accessibilityValueForKey(first, "AXArtistName").stringOr(), "Brightwater");

  Value second = controller.send("collectionView:cellForItemAtIndexPath:", Value(), indexPath(1));
  EXPECT_TRUE(_accessibilityValueForKey(second, "AXArtistName").isNil()) << "not a lookup item";

  // A cell handed out for an index beyond the items keeps what it had; the
  // host's cell is always the answer.
  ClassBuilder("VideosRelatedStoreItemsCollectionViewController")
      .variable("_reused", "object")
      .method("collectionView:cellForItemAtIndexPath:", "object(object, object)",
              [](Call& c) -> Value { return c.selfObject()->variable("_reused"); });
  Value reused = posterCell({"Lanternfall"});
  _accessibilitySetRetainedValue(reused, Value("Earlier"), "AXArtistName");
  controller.object()->setVariable("_reused", reused);
  EXPECT_TRUE(controller.send("collectionView:cellForItemAtIndexPath:", Value(), indexPath(7)).isEqual(reused));
  EXPECT_EQ(_accessibilityValueForKey(reused, "AXArtistName").stringOr(), "Earlier");
  EXPECT_EQ(reused.send("accessibilityLabel").stringOr(), "Lanternfall, Earlier");

  EXPECT_TRUE(controller.send("_accessibilityDescendantElementAtIndexPathIsValid:", indexPath(0)).boolValue());
  EXPECT_FALSE(controller.send("_accessibilityDescendantElementAtIndexPathIsValid:", Value()).boolValue());
}

TEST_F(CellsTest, TheRelatedItemsRowTakesItsHeaderOutOfTheInsetAndAddsItAsAnItem) {
  Value row = relatedController({}).send("_createCollectionView");
  EXPECT_EQ(row.send("accessibilityIdentifier").stringOr(), "AXRelatedStoreItems");
  row.send("setContentInset:", VLEdgeInsets{100, 5, 6, 7});
  vl::addSubview(row, vl::makeView("VideosPosterCollectionViewCell", makeRect(0, 50, 100, 150)));
  EXPECT_EQ(row.send("_accessibilityContentInset").insetsValue(), (VLEdgeInsets{100, 5, 6, 7})) << "cells only";
  EXPECT_TRUE(arrayItems(row.send("_accessibilityOtherCollectionViewItems")).empty());

  Value header = vl::makeView("VLLabel", makeRect(0, 0, 320, 44));
  Value footer = vl::makeView("VLView", makeRect(0, 200, 320, 10));
  vl::addSubview(row, header);
  vl::addSubview(row, footer);
  EXPECT_EQ(row.send("_accessibilityContentInset").insetsValue(), (VLEdgeInsets{46, 5, 6, 7}));
  EXPECT_EQ(arrayItems(row.send("_accessibilityOtherCollectionViewItems")), (std::vector<Value>{header, footer}));
  EXPECT_TRUE(row.send("_accessibilityOpaqueElementScrollsContentIntoView").boolValue());

  // Another collection view keeps the toolkit's answers.
  Value other = vl::makeView("VLCollectionView", {});
  other.send("setContentInset:", VLEdgeInsets{100, 0, 0, 0});
  vl::addSubview(other, vl::makeView("VLView", makeRect(0, 0, 320, 44)));
  EXPECT_EQ(other.send("_accessibilityContentInset").insetsValue(), (VLEdgeInsets{100, 0, 0, 0}));
  EXPECT_TRUE(arrayItems(other.send("_accessibilityOtherCollectionViewItems")).empty());
  EXPECT_TRUE(other.send("_accessibilityOpaqueElementScrollsContentIntoView").boolValue());
}

}  // namespace
