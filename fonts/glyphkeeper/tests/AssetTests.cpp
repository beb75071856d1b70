/*
 * Checks how Glyphkeeper turns downloaded font assets and profile fonts into registrations, using
 * real files under a temporary system root. A test fills the asset store, synchronizes through a
 * newly made keeper, then reads the cache and the mirror folder, so what carries over between
 * calls lies in files and the preferences store. Where messages to the font daemon matter, a fake
 * daemon records them on its serial queue while the test thread waits on a condition variable.
 */
#include <sys/stat.h>

#include <condition_variable>
#include <mutex>

#include "fonts/glyphkeeper/Shared/FontFolders.h"
#include "fonts/glyphkeeper/tests/FontTestSupport.h"
#include "platform/dispatch/Queue.h"
#include "platform/fontframework/GlyphcastDaemonManager.h"
#include "platform/fontframework/VJFont.h"
#include "platform/ipc/Listener.h"
#include "platform/log/Log.h"

namespace glyphkeeper::testing {
namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;

// The font daemon's side of scheduleFontFilesDeletion:, on a real socket.
class FakeDaemon {
 public:
  FakeDaemon() : fQueue(platform::dispatch::Queue::serial("test.glyphd")) {
    fListener = platform::ipc::Listener::forService(platform::fonts::kGlyphcastDaemonServiceName);
    // The ASSERT macros return from the function and cannot be used in a constructor, so a failure
    // is recorded here and the early return leaves an object that receives nothing.
    EXPECT_NE(fListener, nullptr);
    if (!fListener) return;
    fListener->setTargetQueue(fQueue);
    fListener->setAcceptHandler([this](const std::shared_ptr<platform::ipc::Connection>& c) {
      auto object = std::make_shared<platform::ipc::ExportedObject>();
      object->implement("scheduleFontFilesDeletion:", [this](const platform::ipc::Call& call) {
        std::lock_guard<std::mutex> lock(fMutex);
        // Recorded before the reply goes out, so the paths are stored by the time the keeper has
        // its answer. The mutex is needed because the test thread reads the list while this runs
        // on fQueue.
        for (const auto& p : call[0].value().arrayValue()) fScheduled.push_back(p.stringValue());
        fChanged.notify_all();
        call.reply({platform::Value(true)});
      });
      object->implement("fontChanged:reply:", [this](const platform::ipc::Call& call) {
        std::lock_guard<std::mutex> lock(fMutex);
        fNotices.push_back(call[0].value());
        fChanged.notify_all();
        call.reply({});
      });
      fConnections.push_back(c);
      c->setTargetQueue(fQueue);
      c->setExportedInterface(platform::fonts::GlyphcastDaemonManager::glyphcastProtocolInterface());
      c->setExportedObject(object);
      c->setEventHandler([](const platform::ipc::Event&) {});
      return true;
    });
    // Resumed only once the accept handler is in place, so no connection can arrive without one.
    fListener->resume();
  }
  // The sync waits for handlers already queued on the serial fQueue, and cancelling there cannot
  // overlap a running one. The members those handlers use are destroyed only after that.
  ~FakeDaemon() {
    if (fListener) fListener->cancel();
    // Accepted connections outlive the listener: no call may reach this
    // object once it is gone.
    fQueue.sync([this] {
      for (const auto& c : fConnections) c->cancel();
    });
  }
  // Waits (generously) until `count` paths have arrived.
  std::vector<std::string> scheduled(size_t count) {
    // Returns a copy of everything received so far, which can be more than `count`, or fewer once
    // the wait times out. Callers therefore assert the size before they index.
    std::unique_lock<std::mutex> lock(fMutex);
    fChanged.wait_for(lock, std::chrono::seconds(30), [&] { return fScheduled.size() >= count; });
    return fScheduled;
  }
  // Works like scheduled(), for the dictionaries sent with fontChanged:reply:.
  std::vector<Value> notices(size_t count) {
    std::unique_lock<std::mutex> lock(fMutex);
    fChanged.wait_for(lock, std::chrono::seconds(30), [&] { return fNotices.size() >= count; });
    return fNotices;
  }

 private:
  platform::dispatch::Queue fQueue;
  std::shared_ptr<platform::ipc::Listener> fListener;
  std::vector<std::shared_ptr<platform::ipc::Connection>> fConnections;  // fQueue only
  std::mutex fMutex;
  std::condition_variable fChanged;
  std::vector<std::string> fScheduled;
  std::vector<Value> fNotices;
};

class AssetTest : public ::testing::Test {
 protected:
  // A new keeper for each call, so a test cannot pass thanks to something an earlier call left in
  // memory.
  Glyphkeeper keeper() { return Glyphkeeper(root.prefs(), daemonClient()); }
  // A cache that cannot be read counts as an empty table.
  Dictionary cache() {
    return platform::fonts::VJFontReadCacheInfo(platform::fonts::VJFontCopyUserFontsCacheInfoFileURL()).value_or(Dictionary{});
  }
  // An asset's files lie in store()/name/AssetData and are mirrored to mirror()/name; it is the
  // mirrored copies that get registered.
  fs::path store() { return fs::path(glyphcast::FontAssetDirectoryPath()); }
  fs::path mirror() { return fs::path(glyphcast::RegisteredFontAssetFileDirectoryPath()); }
  void addAsset(const std::string& name, const std::vector<std::string>& fonts) {
    fs::create_directories(store() / name / "AssetData");
    for (const auto& f : fonts) fs::copy_file(f, store() / name / "AssetData" / fs::path(f).filename());
  }
  // The asset's name is the folder above the registered file: asset-two/FreeSerif.otf under the
  // mirror gives "asset-two". Several files of one asset collapse into one name, and registrations
  // outside the mirror are skipped.
  std::set<std::string> registeredAssets() {
    std::set<std::string> names;
    for (const auto& [path, entry] : cache())
      if (glyphcast::IsPathRegisteredFontAssetFontFile(path)) names.insert(fs::path(path).parent_path().filename());
    return names;
  }
  TempRoot root;
};

TEST_F(AssetTest, NewAssetsAreMirroredAndRemovedOnesUnregistered) {
  FakeDaemon daemon;
  addAsset("asset-one", {kTrueType});
  addAsset("asset-two", {kOpenTypeCFF, kTrueTypeBold});
  // Neither an asset without files nor one whose folder name starts with a dot may show up among
  // the registered assets.
  fs::create_directories(store() / "asset-empty" / "AssetData");
  writeFile(store() / ".hidden" / "AssetData" / "x.ttf", readBytes(kTrueTypeBold));
  EXPECT_TRUE(keeper().synchronizeFontAssets());
  EXPECT_EQ(registeredAssets(), (std::set<std::string>{"asset-one", "asset-two"}));
  EXPECT_EQ(readBytes(mirror() / "asset-two" / "FreeSerif.otf"), readBytes(kOpenTypeCFF));
  for (const auto& [path, entry] : cache()) EXPECT_FALSE(entry["disabled"].boolValue()) << path;

  // A removed asset loses one file per synchronization; each goes to the daemon.
  fs::remove_all(store() / "asset-two");
  EXPECT_TRUE(keeper().synchronizeFontAssets());
  // Three entries less one file of asset-two. The next synchronization takes its other file, which
  // leaves asset-one alone.
  EXPECT_EQ(cache().size(), 2u);
  EXPECT_TRUE(keeper().synchronizeFontAssets());
  EXPECT_EQ(registeredAssets(), (std::set<std::string>{"asset-one"}));
  auto scheduled = daemon.scheduled(2);
  ASSERT_EQ(scheduled.size(), 2u);
  // The daemon is given the mirrored copies, not the store paths that were removed. Only the
  // folder is compared, so the order of the two files does not matter.
  for (const auto& p : scheduled) EXPECT_EQ(fs::path(p).parent_path(), mirror() / "asset-two");
  // The registration told the daemon: first the three added files.
  auto notices = daemon.notices(3);
  ASSERT_GE(notices.size(), 3u);
  EXPECT_TRUE(notices[0]["added"].boolValue());
  EXPECT_EQ(notices[0]["kind"].int64Value(), 0);
  // One notice covers both assets: one file from asset-one and two from asset-two. The notice
  // after it already reports a removal.
  EXPECT_EQ(notices[0]["urls"].size(), 3u);
  EXPECT_FALSE(notices[1]["added"].boolValue());
  // Nothing more to do.
  EXPECT_TRUE(keeper().synchronizeFontAssets());
  // A synchronization without changes in the store must leave the remaining registration alone.
  EXPECT_EQ(cache().size(), 1u);
}

TEST_F(AssetTest, LeftoverCopiesAreReplacedAndAMissingStoreMakesEveryAssetStale) {
  // A file in the mirror without a cache entry. Its bytes must not be taken for the asset's font
  // just because the name matches.
  writeFile(mirror() / "asset-one" / "DejaVuSans.ttf", "stale leftover");
  addAsset("asset-one", {kTrueType});
  keeper().synchronizeFontAssets();
  EXPECT_EQ(readBytes(mirror() / "asset-one" / "DejaVuSans.ttf"), readBytes(kTrueType));
  EXPECT_EQ(registeredAssets().size(), 1u);
  // One synchronization is enough here, since asset-one has a single file to lose.
  fs::remove_all(store());
  keeper().synchronizeFontAssets();
  EXPECT_TRUE(registeredAssets().empty());
}

TEST_F(AssetTest, MirroringCopiesRegularFilesOnlyAndFollowsNoLink) {
  // A font elsewhere that a planted link would make glyphkeeper mirror.
  const fs::path outside = root.path() / "private";
  writeFile(outside / "Secret.ttf", readBytes(kTrueTypeBold));
  // The second copy, under AssetData, makes `outside` look like a complete asset, so following
  // either of the two links at asset level below would find a font to register.
  writeFile(outside / "AssetData" / "Secret.ttf", readBytes(kTrueTypeBold));
  addAsset("asset-links", {kTrueType});
  fs::create_symlink(outside / "Secret.ttf", store() / "asset-links" / "AssetData" / "Secret.ttf");
  fs::create_symlink(outside, store() / "asset-links" / "AssetData" / "Folder");
  // Opening a FIFO for reading normally waits for a writer, so a copy that did not look at the
  // file type first would hang here.
  ASSERT_EQ(mkfifo((store() / "asset-links" / "AssetData" / "pipe.ttf").c_str(), 0600), 0);
  fs::create_symlink(outside, store() / "asset-folder-link");
  fs::create_directories(store() / "asset-data-link");
  // In this asset the folder is real and only its AssetData is a link; in the one before, the
  // asset folder itself is the link. Both must be passed over.
  fs::create_symlink(outside / "AssetData", store() / "asset-data-link" / "AssetData");

  platform::log::Capture logs;
  EXPECT_TRUE(keeper().synchronizeFontAssets());
  EXPECT_EQ(registeredAssets(), (std::set<std::string>{"asset-links"}));
  std::set<std::string> mirrored;
  // Lists the whole mirror, so a stray folder or an unregistered copy would show up as well as a
  // wrong registration.
  for (const auto& entry : fs::recursive_directory_iterator(mirror()))
    mirrored.insert(fs::relative(entry.path(), mirror()).string());
  EXPECT_EQ(mirrored, (std::set<std::string>{"asset-links", "asset-links/DejaVuSans.ttf"}));
  // The mirrored font must be a file of its own, not a link back into the store.
  EXPECT_FALSE(fs::is_symlink(mirror() / "asset-links" / "DejaVuSans.ttf"));
  // The link to a file, the link to a folder and the FIFO.
  EXPECT_EQ(logs.count("failed to copy asset"), 3u);
}

TEST_F(AssetTest, ACopyThatDoesNotRegisterIsRemoved) {
  addAsset("asset-mixed", {kTrueType});
  // Broken.ttf is a regular file and can be copied; it fails only when registered, so the copy has
  // to be taken back afterwards.
  writeFile(store() / "asset-mixed" / "AssetData" / "Broken.ttf", "not a font");
  writeFile(store() / "asset-broken" / "AssetData" / "Broken.ttf", "not a font either");
  EXPECT_TRUE(keeper().synchronizeFontAssets());
  EXPECT_EQ(registeredAssets(), (std::set<std::string>{"asset-mixed"}));
  EXPECT_TRUE(fs::exists(mirror() / "asset-mixed" / "DejaVuSans.ttf"));
  EXPECT_FALSE(fs::exists(mirror() / "asset-mixed" / "Broken.ttf"));
  // With no font registered the asset's mirror folder goes too, whereas asset-mixed keeps its
  // folder for the good file.
  EXPECT_FALSE(fs::exists(mirror() / "asset-broken"));
}

TEST_F(AssetTest, RemovingAllUserFontsKeepsAssetsAndResetEmptiesTheFolder) {
  addAsset("asset-one", {kTrueType});
  keeper().synchronizeFontAssets();
  keeper().installFonts({fontInfo(kOpenTypeCFF, 0)}, "com.example.fontshop", true);
  // One mirrored asset font and one provider font. Removing all user fonts takes the second and
  // must leave the first.
  ASSERT_EQ(cache().size(), 2u);
  keeper().removeAllUserFonts();
  EXPECT_EQ(registeredAssets(), (std::set<std::string>{"asset-one"}));
  EXPECT_EQ(cache().size(), 1u);

  keeper().reset();
  std::error_code ec;
  // With an error code, a directory that cannot be opened gives the end iterator, so the distance
  // is 0 for a missing directory as well as an empty one.
  EXPECT_EQ(std::distance(fs::directory_iterator(platform::fonts::VJFontCopyUserFontsDirectoryURL(), ec),
                          fs::directory_iterator()), 0);
  EXPECT_EQ(cache().size(), 1u);  // the registrations are not touched
  fs::remove_all(platform::fonts::VJFontCopyUserFontsDirectoryURL());
  keeper().reset();  // a missing directory is fine
}

TEST_F(AssetTest, ProfileFontsFollowTheirFolder) {
  fs::path managed = glyphcast::ProfileFontsDirectoryPath();
  fs::create_directories(managed);
  fs::copy_file(kTrueType, managed / "Profile.ttf");
  EXPECT_TRUE(keeper().synchronizeProfileFonts());
  auto profile = keeper().profileFontsInfo();
  ASSERT_TRUE(profile);
  // Profile fonts are keyed by their own path in the managed folder, unlike assets, which are
  // keyed by their mirrored copy.
  EXPECT_TRUE(profile->contains((managed / "Profile.ttf").string()));
  fs::remove(managed / "Profile.ttf");
  EXPECT_TRUE(keeper().synchronizeProfileFonts());
  // Removing the last profile font leaves a table that is present but empty.
  EXPECT_TRUE(keeper().profileFontsInfo()->empty());
}

}  // namespace
}  // namespace glyphkeeper::testing
