/*
 * Drives the Songpane accessibility plug-in against small host classes declared at run time and
 * checks the labels, traits, frames, hit tests and notifications that come back. SetUp declares
 * the hosts, builds a private bundles directory and only then loads the plug-in; the tests create
 * host objects by selector, fill their properties or instance variables and read the accessibility
 * answers. Expected words are mostly looked up in the plug-in's and the music fixture's string
 * tables, so a changed table entry does not break a test. Host method bodies capture nothing, so
 * the player and the recorded delegate calls travel through static members that are reset for each
 * test.
 */
#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/log/Log.h"

#include <filesystem>
#include <unistd.h>

namespace {

using namespace ax;
namespace fs = std::filesystem;

constexpr const char* kOwnBundle = "com.orvane.Songpane.axbundle";

// The music app's shared views. The test's bundles directory holds this
// plug-in and, unless a test leaves it out, a fixture of the music app's
// own plug-in with its string table.
class SongpaneTest : public testkit::PluginTest {
 protected:
  // The order matters: the hosts must be declared and the bundles directory redirected before
  // loadBundle runs, since the checks on the installed categories look at the pass made by that
  // load.
  void SetUp() override {
    declareHosts();
    // The process id keeps parallel test processes apart and the counter keeps tests in one
    // process apart. In process 812 the first test gets songpane-812-0 and the third
    // songpane-812-2.
    fBundles = fs::temp_directory_path() / ("songpane-" + std::to_string(::getpid()) + "-" + std::to_string(sRun++));
    fs::create_directories(fBundles);
    // Reads the system directory while it still names the place that holds the built plug-in.
    // After the setter below, the same getter would name the temporary directory and the link
    // would point at itself.
    fs::create_directory_symlink(fs::path(AXSystemGetAccessibilityBundlesDirectoryPath()) / "Songpane.axbundle",
                                 fBundles / "Songpane.axbundle");
    // The virtual call reaches a subclass's override because SetUp runs on the complete object,
    // after construction.
    if (withMusicBundle()) fs::create_directory_symlink(musicFixture(), fBundles / "Music.axbundle");
    AXSystemSetAccessibilityBundlesDirectoryPath(fBundles.string());
    loadBundle("Songpane");
  }
  void TearDown() override {
    std::error_code ec;
    // remove_all deletes the symlinks themselves and does not follow them, so the real bundles
    // stay. The error_code overload keeps a failed cleanup from throwing out of the teardown.
    fs::remove_all(fBundles, ec);
  }
  virtual bool withMusicBundle() const { return true; }

  // Found relative to this source file, so the tests need the source tree at run time and do not
  // depend on the working directory.
  static fs::path musicFixture() { return sourceFolder(__FILE__) / "fixtures" / "Music.axbundle"; }
  // A text of the music app's table.
  static std::string music(std::string_view key) {
    // Opens the fixture by its own path, not through the redirected directory, so the expected
    // text can be looked up whatever a test put there. If the bundle cannot be opened the result
    // is an empty string.
    auto bundle = Bundle::bundleWithPath(musicFixture().string()).as<Bundle>();
    return bundle ? bundle->localizedStringForKey(key, "", "Accessibility") : std::string();
  }
  // Looks in the plug-in's table SongpaneAccessibility, while music() reads a table named
  // Accessibility in the other bundle. A key belongs to just one of the two helpers.
  std::string own(std::string_view key) { return text(kOwnBundle, key, "SongpaneAccessibility"); }

  static inline int sRun = 0;
  // The object that sharedAVPlayer answers. While it is nil, that method throws instead of
  // returning nil.
  static inline Value sPlayer;
  // One entry for each call that reaches MiniPlayerPresenter, in call order: "dismissed" when the
  // action argument is nil, "action" otherwise.
  static inline std::vector<std::string> sDelegateCalls;
  fs::path fBundles;

  static Value label(const char* text, ZRRect frame = {}) {
    Value l = vl::makeView("VLLabel", frame);
    l.send("setText:", text);
    return l;
  }
  static Value emphasized(const char* text) {
    Value e = make("VYUEmphasizedText");
    e.send("setText:", text);
    return e;
  }
  static std::string labelOf(const Value& v) { return plainText(v.send("accessibilityLabel")); }

  // Clears the static state first, so a player or delegate call left by an earlier test cannot
  // influence this one. Superclasses are declared ahead of the classes that extend them.
  void declareHosts() {
    sPlayer = Value();
    sDelegateCalls.clear();
    ClassBuilder("_MusicBlendlyMixCollectionViewCell", "VLCollectionViewCell")
        .property("playing", "bool", "isPlaying")
        .property("title", "object")
        .property("playButton", "object")
        .variable("_basedOnLabel", "VLLabel")
        .variable("_artistsLabel", "VLLabel");
    ClassBuilder("MusicBlendlyMixesViewController", "VLViewController")
        .method("collectionView:cellForItemAtIndexPath:", "object(object, object)", [](Call&) -> Value {
          // Answers a new cell with only its play button set and ignores both arguments, which
          // lets a test pass nil for the collection view and the index path.
          Value cell = vl::makeView("_MusicBlendlyMixCollectionViewCell", {});
          cell.send("setPlayButton:", vl::makeView("VLButton", {}));
          return cell;
        });
    ClassBuilder("VYUSlantedTextPlaceholderArtworkView", "VLView");
    ClassBuilder("MusicAlbumsDetailTableHeaderView", "VLView")
        .variable("_shuffleButton", "VLButton")
        .variable("_artworkView", "VYUSlantedTextPlaceholderArtworkView")
        .variable("_titleLabel", "VLLabel")
        .method("initWithReuseIdentifier:", "object(object)", [](Call& c) -> Value {
          // The frames are fixed so that tests can compare whole element dumps with literal
          // numbers. Each part is both added as a subview and stored in its instance variable, so
          // it can be reached through the view tree and by name.
          Value self = c.self().send("initWithFrame:", makeRect(0, 0, 320, 200));
          const std::pair<const char*, Value> parts[] = {
              {"_artworkView", vl::makeView("VYUSlantedTextPlaceholderArtworkView", makeRect(10, 10, 100, 100))},
              {"_titleLabel", label("", makeRect(120, 10, 190, 30))},
              {"_shuffleButton", vl::makeView("VLButton", makeRect(120, 150, 80, 40))}};
          for (const auto& [variable, view] : parts) {
            vl::addSubview(self, view);
            self.object()->setVariable(variable, view);
          }
          return self;
        })
        .method("setTitle:", "void(object)", [](Call& c) -> Value { return c.selfObject()->variable("_titleLabel").send("setText:", c.arg(0)); })
        .method("setArtworkImage:", "void(object)", [](Call&) -> Value { return {}; });

    ClassBuilder("MusicTableViewCell", "VLTableViewCell").property("cellContentView", "object").property("accessoryView", "object");
    // Hands out whatever was given to setCellContentView:, so a test can swap in a prepared
    // content view without building a real cell layout.
    ClassBuilder("MusicMediaTableViewCell", "MusicTableViewCell").method("_mediaCellContentView", "object()", [](Call& c) -> Value {
      return c.self().send("cellContentView");
    });
    ClassBuilder("MusicCollectionTrackTableViewCell", "MusicMediaTableViewCell")
        .property("trackNumberText", "object")
        .property("durationText", "object");
    // Answers its text as its label, so code that asks for either one gets the same words.
    ClassBuilder("VYUEmphasizedText").property("text", "object").method("accessibilityLabel", "object()", [](Call& c) -> Value {
      return c.self().send("text");
    });
    ClassBuilder("MusicMediaTableViewCellContentView", "VLView")
        .property("playbackState", "int64")
        .property("displayingAsDisabled", "bool", "isDisplayingAsDisabled")
        .property("explicitTrack", "bool", "isExplicitTrack")
        .variable("_titleEmphasizedText", "VYUEmphasizedText")
        .variable("_subtitleEmphasizedText", "VYUEmphasizedText")
        .variable("_detailEmphasizedText", "VYUEmphasizedText");
    ClassBuilder("MusicFlipsidePlaylistTrackTableViewCellContentView", "MusicMediaTableViewCellContentView")
        .property("trackNumberText", "object")
        .property("durationText", "object");
    for (const char* cell : {"MusicFlipsideAlbumTrackTableViewCell", "MusicFlipsidePlaylistTrackTableViewCell"})
      ClassBuilder(cell, "VLTableViewCell").property("showsRatingControl", "bool").property("ratingControl", "object");

    ClassBuilder("VYAVController").property("currentMediaQuery", "object");
    // Throws while there is no player, which lets a test check that the plug-in gets past an
    // exception raised by the host.
    ClassBuilder("MusicAVPlayer", "VYAVController").classMethod("sharedAVPlayer", "object()", [](Call&) -> Value {
      if (sPlayer.isNil()) throw Exception("no player yet");
      return sPlayer;
    });
    ClassBuilder("VYMediaQuery")
        .property("playlistID", "object")
        .property("collections", "object")
        .method("predicateForProperty:", "object(object)", [](Call& c) -> Value {
          // Only a query that has a playlist id gives a predicate, and only for this one property.
          // With the id "42" the answer is "playlistPersistentID == 42"; a query without an id
          // answers nil, which is how a non-playlist queue looks to the caller.
          if (c.arg(0).stringOr() != "playlistPersistentID" || c.self().send("playlistID").isNil()) return {};
          return "playlistPersistentID == " + c.self().send("playlistID").stringOr();
        });
    ClassBuilder("VLBarButtonItem");
    ClassBuilder("VLNavigationItem").property("rightBarButtonItem", "object").property("leftBarButtonItem", "object");
    ClassBuilder("MusicLegacyNowPlayingViewController", "VLViewController")
        .property("navigationItem", "object")
        .method("initWithNibName:bundle:", "object(object, object)", [](Call& c) -> Value {
          // Both bar buttons exist as soon as the initializer returns, without labels of their
          // own, so a label found on them later was put there by the plug-in.
          Value item = make("VLNavigationItem");
          item.send("setRightBarButtonItem:", make("VLBarButtonItem"));
          item.send("setLeftBarButtonItem:", make("VLBarButtonItem"));
          c.self().send("setNavigationItem:", item);
          return c.self();
        });

    ClassBuilder("VYMediaItem").property("properties", "object").method("valueForProperty:", "object(object)", [](Call& c) -> Value {
      return c.self().send("properties").safeValueForKey(c.arg(0).stringOr());
    });
    ClassBuilder("VYMediaItemCollection").property("representativeItem", "object");
    ClassBuilder("VYUQueryDataSource").property("query", "object");
    ClassBuilder("VYUDataSourceViewController", "VLTableViewController").property("dataSource", "object");
    ClassBuilder("VYKVJAlbumTableViewController", "VYUDataSourceViewController")
        .variable("_tapView", "VLView")
        .method("loadView", "void()", [](Call& c) -> Value {
          // The superclass runs first because the tap view is then added to the controller's view.
          // The view is also stored in _tapView, the variable declared for it above.
          c.super();
          Value tap = vl::makeView("VLView", makeRect(0, 0, 320, 320));
          vl::addSubview(c.self().send("view"), tap);
          c.selfObject()->setVariable("_tapView", tap);
          return {};
        });

    fRuntime->defineProtocol("VYUMiniPlayerActionsViewControllerDelegate")
        .optional.push_back("miniPlayerActionsViewController:didSelectAction:");
    // The delegate is held weakly, so whoever sets it must keep the object alive for as long as
    // calls are expected.
    ClassBuilder("VYUMiniPlayerActionsViewController", "VLViewController").weakProperty("delegate");
    ClassBuilder("MusicMiniPlayerActionsViewController", "VYUMiniPlayerActionsViewController");
    ClassBuilder("MiniPlayerPresenter")
        .protocol("VYUMiniPlayerActionsViewControllerDelegate")
        .method("miniPlayerActionsViewController:didSelectAction:", "void(object, object)", [](Call& c) -> Value {
          // The call is recorded before the sheet's class is checked, so a call with the wrong
          // first argument still leaves an entry even though it then throws.
          sDelegateCalls.push_back(c.arg(1).isNil() ? "dismissed" : "action");
          if (!c.arg(0).isKindOfClass("MusicMiniPlayerActionsViewController")) throw Exception("wrong sheet");
          return {};
        });

    ClassBuilder("VLTabBarButton", "VLControl").variable("_isSelected", "bool");
    ClassBuilder("VLTabBarCustomizeView", "VLView");
    // Adds a property to the class that the controllers above already extend, so a plain
    // VLViewController can act as the playlist picker's controller.
    ClassBuilder("VLViewController").property("pickerOverlay", "object");
    ClassBuilder("MusicSongListTableViewCell", "VLTableViewCell").property("accessoryView", "object");
    ClassBuilder("MusicAddAllTableViewCell", "VLTableViewCell").property("accessoryView", "object");
    ClassBuilder("MusicAudiobookTableViewCell", "VLTableViewCell");
    ClassBuilder("MusicActionTableViewCell", "VLTableViewCell")
        .property("title", "object")
        .property("displayingAsDisabled", "bool", "isDisplayingAsDisabled");
    ClassBuilder("GWUIItemOfferButton", "VLButton");
    ClassBuilder("MusicDownloadAllTableViewCellContentView", "VLView")
        .variable("_titleLabel", "VLLabel")
        .variable("_itemOfferButton", "GWUIItemOfferButton");
    // The row is a container of its two parts, not an element of its own.
    ClassBuilder("MusicDownloadAllTableViewCell", "MusicTableViewCell")
        .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return false; });
    // The label marks the view as the host's own work: reading "host accessory" back shows that
    // nothing replaced it.
    ClassBuilder("MusicPlaylistEditingPickerOverlay", "VLView").method("newAccessoryView", "object()", [](Call&) -> Value {
      Value view = vl::makeView("VLView", makeRect(0, 0, 44, 44));
      view.send("setAccessibilityLabel:", "host accessory");
      return view;
    });
  }

  // A media content view with three texts.
  static Value mediaContent(const char* cls, int64_t state, bool isExplicit) {
    // The three texts are instance variables without setters and are stored directly, while state
    // and explicit flag go through their properties. In the tests state 1 adds the now-playing
    // words and state 2 does not.
    Value content = vl::makeView(cls, makeRect(0, 0, 320, 44));
    content.object()->setVariable("_titleEmphasizedText", emphasized("Harbor Lights"));
    content.object()->setVariable("_subtitleEmphasizedText", emphasized("The Tides"));
    content.object()->setVariable("_detailEmphasizedText", emphasized("Live"));
    content.send("setPlaybackState:", state);
    content.send("setExplicitTrack:", isExplicit);
    return content;
  }
  // True only if one run carries the duration token with a true value and covers exactly the given
  // part. For "7, Harbor Lights, The Tides, Live, 3:25" the run must span just the four characters
  // "3:25"; a run over the whole label does not count, and neither does a value that is not an
  // attributed string.
  static bool isDurationToken(const Value& text, std::string_view part) {
    auto attributed = text.as<AXAttributedString>();
    if (!attributed) return false;
    for (const auto& run : attributed->runs())
      if (run.key == VLAccessibilityTokenDurationTimeMMSS && run.value.boolValue() &&
          attributed->string().substr(run.range.location, run.range.length) == part)
        return true;
    return false;
  }
};

TEST_F(SongpaneTest, GlueStoresItselfFirstAndInstallsNineteenCategoriesOnAPhone) {
  ASSERT_EQ(manager().passes().size(), 1u);
  const ValidationPass& pass = manager().passes()[0];
  EXPECT_EQ(pass.target, "Songpane AX Bundle");
  EXPECT_EQ(pass.overrideProcessName, "Songpane");
  EXPECT_FALSE(pass.debugBuild);
  // The exact count, with the first and last names, pins both the set's size and its order. Adding
  // a category to the plug-in means updating this number and the tablet test's.
  ASSERT_EQ(pass.installed.size(), 19u);
  EXPECT_EQ(pass.installed.front(), "_MusicBlendlyMixCollectionViewCellAccessibility");
  EXPECT_EQ(pass.installed.back(), "MusicDownloadAllTableViewCellAccessibility");
  EXPECT_TRUE(manager().failures().empty());
  // Initializes a second time after SetUp has loaded the bundle. The validation count must stay at
  // one, so repeated initialization does not install the categories again.
  AXSafeClassFromString("AXSongpaneGlue").send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);

  // The playlist-editing overlay keeps the host's accessory views.
  const Value accessory = vl::makeView("MusicPlaylistEditingPickerOverlay", {}).send("newAccessoryView");
  EXPECT_EQ(labelOf(accessory), "host accessory");
  EXPECT_FALSE(accessory.send("isAccessibilityElement").boolValue());
}

// Switches the device to a tablet before the base SetUp, because that is where the plug-in loads
// and the set of installed categories is settled. Setting it afterwards would leave the phone's
// nineteen.
class SongpanePadTest : public SongpaneTest {
 protected:
  void SetUp() override {
    vl::AssistiveState::shared().devicePad = true;
    SongpaneTest::SetUp();
  }
};

// A tablet has one category more than a phone. The host's label gives way to the music app's text
// and the view becomes a button, while its frame stays as the host made it.
TEST_F(SongpanePadTest, OnATabletNewAccessoryViewsAreTheAddToPlaylistButton) {
  EXPECT_EQ(manager().passes()[0].installed.size(), 20u);
  const Value accessory = vl::makeView("MusicPlaylistEditingPickerOverlay", {}).send("newAccessoryView");
  EXPECT_EQ(testkit::dumpElementTree(accessory),
            "VLView \"" + music("add.to.playlist") + "\" traits=button frame={0, 0, 44, 44}\n");
}

TEST_F(SongpaneTest, MixCellIsOneButtonActivatedAtItsPlayButton) {
  Value mixes = make("MusicBlendlyMixesViewController");
  Value cell = mixes.send("collectionView:cellForItemAtIndexPath:", Value(), Value());
  // Checked before anything else is set on the cell, so the label must come from asking the
  // controller for the cell.
  EXPECT_EQ(labelOf(cell.send("playButton")), own("blendly.play.button"));
  cell.send("setFrame:", makeRect(0, 0, 200, 200));
  // The button's centre is 150 + 40 / 2 = 170 on both axes, the activation point expected below.
  // The cell's own centre is 200 / 2 = 100, so the two answers cannot be confused.
  cell.send("playButton").send("setFrame:", makeRect(150, 150, 40, 40));
  vl::addSubview(cell, cell.send("playButton"));
  cell.send("setTitle:", "Favourites Mix");
  cell.object()->setVariable("_basedOnLabel", label("Based on your listening"));
  cell.object()->setVariable("_artistsLabel", label("The Tides, Mara"));
  EXPECT_EQ(labelOf(cell), "Favourites Mix, Based on your listening, The Tides, Mara");
  cell.send("setPlaying:", true);
  EXPECT_EQ(labelOf(cell), own("now.playing") + ", Favourites Mix, Based on your listening, The Tides, Mara");
  EXPECT_EQ(cell.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitButton);
  EXPECT_EQ(cell.send("accessibilityActivationPoint").pointValue(), (ZRPoint{170, 170}));
  // Without a play button the cell must fall back to its own centre.
  cell.send("setPlayButton:", Value());
  EXPECT_EQ(cell.send("accessibilityActivationPoint").pointValue(), (ZRPoint{100, 100})) << "the cell's own point";
}

// The title is set after the initializer has run, so the artwork's label has to take in the later
// title. The dump also fixes the order of the elements: artwork, title, shuffle button.
TEST_F(SongpaneTest, AlbumHeaderNamesItsArtworkAndMarksTheTitle) {
  Value header = alloc("MusicAlbumsDetailTableHeaderView").send("initWithReuseIdentifier:", "header");
  header.send("setTitle:", "Low Tide");
  EXPECT_EQ(testkit::dumpElementTree(header),
            "VYUSlantedTextPlaceholderArtworkView \"" + music("album.artwork.text") +
                ", Low Tide\" traits=none frame={10, 10, 100, 100}\n"
                "VLLabel \"Low Tide\" traits=header frame={120, 10, 190, 30}\n"
                "VLButton \"" + music("button.shuffle.text") + "\" traits=button frame={120, 150, 80, 40}\n");
}

// Runs the same SetUp but leaves the music bundle out of the directory, so lookups in that app's
// table find no bundle.
class SongpaneWithoutMusicTest : public SongpaneTest {
 protected:
  bool withMusicBundle() const override { return false; }
};

TEST_F(SongpaneWithoutMusicTest, MusicAppTextsAreLeftOutWithoutItsBundle) {
  Value header = alloc("MusicAlbumsDetailTableHeaderView").send("initWithReuseIdentifier:", "header");
  header.send("setTitle:", "Low Tide");
  EXPECT_EQ(labelOf(header.safeValueForKey("_artworkView")), "Low Tide");
  // Expects nil and not an empty string: without a text the shuffle button must not be given a
  // label at all.
  EXPECT_TRUE(header.safeValueForKey("_shuffleButton").send("accessibilityUserDefinedLabel").isNil());
  Value content = mediaContent("MusicMediaTableViewCellContentView", 1, true);
  EXPECT_EQ(labelOf(content), own("now.playing") + ", Harbor Lights, The Tides, Live, " + own("explicit")) << "own table";
}

TEST_F(SongpaneTest, PlaylistTrackReadsNowPlayingNumberTextsExplicitAndDuration) {
  Value content = mediaContent("MusicFlipsidePlaylistTrackTableViewCellContentView", 1, true);
  content.send("setTrackNumberText:", "7");
  // The duration is checked twice, as plain text for its place at the end and as a token run.
  content.send("setDurationText:", "3:25");
  const Value spoken = content.send("accessibilityLabel");
  EXPECT_EQ(plainText(spoken), own("now.playing") + ", 7, Harbor Lights, The Tides, Live, " + own("explicit") + ", 3:25");
  EXPECT_TRUE(isDurationToken(spoken, "3:25"));

  content.send("setPlaybackState:", 2);
  content.send("setExplicitTrack:", false);
  EXPECT_EQ(plainText(content.send("accessibilityLabel")), "7, Harbor Lights, The Tides, Live, 3:25");
  content.send("setDisplayingAsDisabled:", true);
  EXPECT_EQ(vl::traitNames(content.send("accessibilityTraits").unsignedValue()), "notEnabled");

  // An album track cell puts its number and duration around the content's texts.
  Value cell = vl::makeView("MusicCollectionTrackTableViewCell", {});
  // The content view is of the plain media class and has no number or duration, so both can only
  // come from the cell around it.
  cell.send("setCellContentView:", mediaContent("MusicMediaTableViewCellContentView", 1, false));
  cell.send("setTrackNumberText:", "2");
  cell.send("setDurationText:", "12:05");
  const Value withoutNowPlaying = cell.send("accessibilityLabelWithoutNowPlayingString");
  EXPECT_EQ(plainText(withoutNowPlaying), "2, Harbor Lights, The Tides, Live, 12:05");
  EXPECT_TRUE(isDurationToken(withoutNowPlaying, "12:05"));
  // The ordinary label is taken from the content view alone. It therefore has the now-playing
  // words but neither the track number "2" nor the duration "12:05".
  EXPECT_EQ(labelOf(cell), own("now.playing") + ", Harbor Lights, The Tides, Live") << "the content view's label";
}

TEST_F(SongpaneTest, ShowingTheRatingControlDropsChildrenAndMovesToTheControl) {
  for (const char* cls : {"MusicFlipsideAlbumTrackTableViewCell", "MusicFlipsidePlaylistTrackTableViewCell"}) {
    SCOPED_TRACE(cls);
    Value cell = vl::makeView(cls, {});
    Value control = vl::makeView("VLControl", {});
    cell.send("setRatingControl:", control);
    // Stores a children list beforehand so that its removal can be observed. The events are
    // cleared next, so the single notification counted below belongs to the setter.
    _accessibilitySetRetainedValue(cell, makeArray({control}), kVLAccessibilityStorageKeyChildren);
    events().clear();
    cell.send("setShowsRatingControl:", true);
    // Shows that the host's own setter still ran in addition to the accessibility work.
    EXPECT_TRUE(cell.send("showsRatingControl").boolValue());
    EXPECT_TRUE(_accessibilityValueForKey(cell, kVLAccessibilityStorageKeyChildren).isNil());
    ASSERT_EQ(events().notifications.size(), 1u);
    EXPECT_EQ(events().notifications[0].notification, vl::VLAccessibilityLayoutChangedNotification);
    // The notification carries the rating control itself as its argument, the element to move to.
    EXPECT_TRUE(events().notifications[0].argument.isEqual(control));
  }
}

TEST_F(SongpaneTest, FlipsideButtonSaysWhetherThePlayingQueueIsAPlaylist) {
  Value screen = alloc("MusicLegacyNowPlayingViewController").send("initWithNibName:bundle:", Value(), Value());
  auto flipside = [&] { return labelOf(screen.send("navigationItem").send("rightBarButtonItem")); };
  // Here the shared player threw during setup. The left button is labelled all the same, so the
  // failure stays confined to the right one.
  EXPECT_EQ(flipside(), "") << "no player: the label is left as it is";
  EXPECT_EQ(labelOf(screen.send("navigationItem").send("leftBarButtonItem")), music("back.button"));

  sPlayer = make("MusicAVPlayer");
  Value query = make("VYMediaQuery");
  sPlayer.send("setCurrentMediaQuery:", query);
  // Labels are worked out when the accessibility information is loaded, so each change of player
  // or query is followed by an explicit reload.
  screen.send("_accessibilityLoadAccessibilityInformation");
  EXPECT_EQ(flipside(), music("button.flipside.text"));
  query.send("setPlaylistID:", "42");
  screen.send("_accessibilityLoadAccessibilityInformation");
  EXPECT_EQ(flipside(), music("button.flipside.text.with.playlist"));

  platform::log::Capture log;
  // A string in place of the query must be logged exactly once and then treated like a queue
  // without a playlist: the label returns from the playlist text to the plain one.
  sPlayer.send("setCurrentMediaQuery:", "not a query");
  screen.send("_accessibilityLoadAccessibilityInformation");
  EXPECT_EQ(log.count("Unexpected class for current media query"), 1u);
  EXPECT_EQ(flipside(), music("button.flipside.text"));
}

TEST_F(SongpaneTest, FeaturedStationsIgnoreTheirBottomStripOnPhones) {
  Value collection = vl::makeView("VLCollectionView", makeRect(0, 0, 320, 200));
  // The station fills the whole collection, 320 by 200, so every tested point lies inside it and a
  // miss can only come from the special rule for the strip.
  Value station = label("Station", makeRect(0, 0, 320, 200));
  vl::addSubview(collection, station);
  struct Case {
    const char* identifier;
    bool pad;
    double y;
    bool hits;
  };
  // The second row is the only miss. The others change one condition each: a higher point, a
  // tablet, or another identifier.
  const Case cases[] = {
      {"AXFeaturedStationsCollectionViewIdentifier", false, 100, true},
      {"AXFeaturedStationsCollectionViewIdentifier", false, 175, false},
      {"AXFeaturedStationsCollectionViewIdentifier", true, 175, true},
      {"OtherCollection", false, 175, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.identifier) + (k.pad ? " pad " : " phone ") + std::to_string(k.y));
    // Changed after the plug-in has loaded, so the device kind has to be read at the time of each
    // hit test.
    vl::AssistiveState::shared().devicePad = k.pad;
    collection.send("setAccessibilityIdentifier:", k.identifier);
    const Value hit = collection.send("_accessibilityHitTest:withEvent:", ZRPoint{10, k.y}, Value());
    EXPECT_EQ(hit.isEqual(station), k.hits);
  }
}

TEST_F(SongpaneTest, AlbumArtworkIsAButtonNamingArtistAndTitle) {
  Value item = make("VYMediaItem");
  // The texts sit at the end of a chain: data source, query, first collection, representative
  // item, property. The chain is complete before the view is requested, because loading the view
  // is what creates the tap view.
  item.send("setProperties:", makeDictionary({{"albumArtist", "The Tides"}, {"albumTitle", "Low Tide"}}));
  Value collection = make("VYMediaItemCollection");
  collection.send("setRepresentativeItem:", item);
  Value query = make("VYMediaQuery");
  query.send("setCollections:", makeArray({collection}));
  Value source = make("VYUQueryDataSource");
  source.send("setQuery:", query);
  Value albums = make("VYKVJAlbumTableViewController");
  albums.send("setDataSource:", source);
  const Value tap = albums.send("view").safeValueForKey("subviews").send("firstObject");
  EXPECT_EQ(testkit::dumpElementTree(tap),
            "VLView \"" + localizedStringWithFormat(music("album.artwork.text.full"), {Value("The Tides"), Value("Low Tide")}) +
                "\" hint=\"" + music("album.artwork.cover.zoom.detail.hint") + "\" traits=button frame={0, 0, 320, 320}\n");

  // With a string where the list belongs, no item can be found. The label is still formatted, with
  // nil for artist and title, and does not keep the earlier names.
  query.send("setCollections:", "no list");
  albums.send("_accessibilityLoadAccessibilityInformation");
  EXPECT_EQ(labelOf(tap), localizedStringWithFormat(music("album.artwork.text.full"), {Value(), Value()}));
}

TEST_F(SongpaneTest, EscapeDismissesTheMiniPlayerActions) {
  Value sheet = make("MusicMiniPlayerActionsViewController");
  EXPECT_TRUE(sheet.send("accessibilityPerformEscape").boolValue()) << "no delegate";
  Value presenter = make("MiniPlayerPresenter");
  sheet.send("setDelegate:", presenter);
  EXPECT_TRUE(sheet.send("accessibilityPerformEscape").boolValue());
  // Exactly one entry: the escape without a delegate recorded nothing, and the second one passed a
  // nil action.
  EXPECT_EQ(sDelegateCalls, std::vector<std::string>{"dismissed"});
}

TEST_F(SongpaneTest, UnselectedTabButtonsAreDisabledWhileCustomizing) {
  Value sheet = vl::makeView("VLTabBarCustomizeView", {});
  Value button = vl::makeView("VLTabBarButton", {});
  vl::addSubview(sheet, button);
  // Draggable is included so the test can see it go: in the customize sheet an unselected button
  // loses it and gains notEnabled, while a selected button, or one outside the sheet, keeps the
  // host's traits unchanged.
  const uint64_t host = vl::VLAccessibilityTraitButton | vl::VLAccessibilityTraitDraggable;
  button.send("setAccessibilityTraits:", host);
  EXPECT_EQ(vl::traitNames(button.send("accessibilityTraits").unsignedValue()), "button,notEnabled");
  button.object()->setVariable("_isSelected", true);
  EXPECT_EQ(button.send("accessibilityTraits").unsignedValue(), host);
  Value bar = vl::makeView("VLView", {});
  Value outside = vl::makeView("VLTabBarButton", {});
  vl::addSubview(bar, outside);
  outside.send("setAccessibilityTraits:", host);
  EXPECT_EQ(outside.send("accessibilityTraits").unsignedValue(), host);
}

TEST_F(SongpaneTest, SongCellsInThePlaylistPickerAreAddButtons) {
  Value table = vl::makeView("VLTableView", {});
  Value controller = make("VLViewController");
  // The picker is recognized through the cell's table and that table's delegate, so the cell has
  // to sit in the table. Until the controller has a pickerOverlay, the cell and its accessory
  // behave as usual.
  table.send("setDelegate:", controller);
  Value cell = vl::makeView("MusicSongListTableViewCell", {});
  cell.send("textLabel").send("setText:", "Harbor Lights");
  Value accessory = vl::makeView("VLButton", {});
  cell.send("setAccessoryView:", accessory);
  vl::addSubview(table, cell);
  EXPECT_EQ(labelOf(cell), "Harbor Lights");
  EXPECT_TRUE(cell.send("isAccessibilityElement").boolValue());
  EXPECT_TRUE(accessory.send("isAccessibilityElement").boolValue()) << "outside the picker";

  controller.send("setPickerOverlay:", vl::makeView("VLView", {}));
  EXPECT_EQ(labelOf(cell), music("add.prefix") + ", Harbor Lights");
  EXPECT_TRUE(cell.send("isAccessibilityElement").boolValue());
  EXPECT_FALSE(accessory.send("isAccessibilityElement").boolValue());

  // This cell is in no table, so hiding its accessory does not depend on the picker.
  Value addAll = vl::makeView("MusicAddAllTableViewCell", {});
  Value addAllAccessory = vl::makeView("VLButton", {});
  addAll.send("setAccessoryView:", addAllAccessory);
  EXPECT_TRUE(addAll.send("isAccessibilityElement").boolValue());
  EXPECT_FALSE(addAllAccessory.send("isAccessibilityElement").boolValue());
}

TEST_F(SongpaneTest, AudiobookAndActionRows) {
  Value book = vl::makeView("MusicAudiobookTableViewCell", {});
  EXPECT_EQ(labelOf(book), "") << "nothing stored";
  // The row is read from three values stored on the cell under these keys, so the spelling of each
  // key matters. With none stored the label is empty.
  _accessibilitySetRetainedValue(book, "Unplayed", "AXUnplayedString");
  _accessibilitySetRetainedValue(book, "Sea Stories", "AXTitleText");
  _accessibilitySetRetainedValue(book, "4 hours", "AXDuration");
  EXPECT_EQ(labelOf(book), "Unplayed, Sea Stories, 4 hours");

  Value action = vl::makeView("MusicActionTableViewCell", {});
  action.send("setTitle:", "Shuffle All");
  EXPECT_EQ(labelOf(action), "Shuffle All");
  EXPECT_TRUE(action.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(action.send("accessibilityTraits").unsignedValue(), 0u);
  action.send("setDisplayingAsDisabled:", true);
  EXPECT_EQ(action.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitNotEnabled);
}

TEST_F(SongpaneTest, DownloadAllCellAnswersTheSameTwoChildren) {
  Value content = vl::makeView("MusicDownloadAllTableViewCellContentView", makeRect(0, 0, 240, 44));
  content.object()->setVariable("_titleLabel", label("Download All"));
  Value offer = vl::makeView("GWUIItemOfferButton", makeRect(250, 5, 60, 34));
  offer.send("setTitle:forState:", "Get", 0);
  content.object()->setVariable("_itemOfferButton", offer);
  Value cell = vl::makeView("MusicDownloadAllTableViewCell", makeRect(0, 0, 320, 44));
  vl::addSubview(cell, content);
  vl::addSubview(cell, offer);
  cell.send("setCellContentView:", content);
  // Kept for comparison after the title changes: asking again must answer equal children, and the
  // content's label stays "Download All" although the title now reads "Download 12 Songs". The
  // label is thus fixed when the children are first built.
  const Value children = cell.send("accessibilityElements");
  EXPECT_EQ(testkit::dumpElementTree(cell),
            "MusicDownloadAllTableViewCell container\n"
            "  MusicDownloadAllTableViewCellContentView \"Download All\" traits=none frame={0, 0, 240, 44}\n"
            "  GWUIItemOfferButton \"Get\" traits=button frame={250, 5, 60, 34}\n");
  content.object()->variable("_titleLabel").send("setText:", "Download 12 Songs");
  EXPECT_TRUE(cell.send("accessibilityElements").isEqual(children));
  EXPECT_EQ(labelOf(content), "Download All");
}

}  // namespace
