// The non-volatile store against real files in a temporary directory.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orbitd/Sources/Daemon/OrbitdHash.h"
#include "orbitd/Sources/HAL/Implementation/GnssHalPlatformNvStore.h"
#include "orbitd/Sources/Protobuf/Generated/GnssHalNvStore.pb.h"
#include "orbitd/Tests/HalSettings.h"
#include "orbitd/Tests/TempDirectory.h"
#include "platform/log/Log.h"

namespace {

using GnssHal::NvStorage;
using GnssHal::PlatformNvStore;

std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(content.data(), static_cast<std::streamsize>(content.size()));
}

proto::gnsshal::NvStore parseFile(const std::filesystem::path& path) {
  proto::gnsshal::NvStore message;
  EXPECT_TRUE(message.ParseFromString(readAll(path))) << path;
  return message;
}

class NvStoreTest : public ::testing::Test {
 protected:
  std::string file() const { return (fDirectory / "gps_nvstore.bin").string(); }
  std::string backup() const { return file() + ".bak"; }
  std::unique_ptr<PlatformNvStore> open() const { return std::make_unique<PlatformNvStore>(file(), false); }

  // A primary holding "new" and a backup holding "old" under item 1.
  void writeTwoGenerations() {
    auto store = open();
    ASSERT_TRUE(store->storePermanent(1, bytes("old")));
    store->flushPermanent();
    // Destruction flushes the second generation.
    ASSERT_TRUE(store->storePermanent(1, bytes("new")));
  }

  TempDirectory fDirectory;
};

TEST_F(NvStoreTest, NoFilesGiveAnEmptyCacheAndAFreshPrimaryWithoutBackup) {
  platform::log::Capture capture;
  auto store = open();
  EXPECT_TRUE(store->recall(1).empty());
  EXPECT_TRUE(capture.contains("using an empty cache"));
  const proto::gnsshal::NvStore written = parseFile(file());
  EXPECT_EQ(written.version(), 1);
  EXPECT_EQ(written.items_size(), 0);
  EXPECT_FALSE(std::filesystem::exists(backup()));
}

TEST_F(NvStoreTest, TwoFlushesKeepTheNewContentInThePrimaryAndTheOldInTheBackup) {
  writeTwoGenerations();
  const proto::gnsshal::NvStore primary = parseFile(file());
  const proto::gnsshal::NvStore previous = parseFile(backup());
  ASSERT_EQ(primary.items_size(), 1);
  ASSERT_EQ(previous.items_size(), 1);
  EXPECT_EQ(primary.items(0).blob(), "new");
  EXPECT_EQ(primary.items(0).modification_count(), 2);
  EXPECT_EQ(primary.items(0).blob_truncated_sha256(), orbitd::util::truncatedSha256("new", 3));
  EXPECT_EQ(previous.items(0).blob(), "old");
  EXPECT_EQ(previous.items(0).modification_count(), 1);
  EXPECT_FALSE(std::filesystem::exists(file() + ".tmp"));
  EXPECT_EQ(open()->recall(1), bytes("new"));
}

TEST_F(NvStoreTest, EveryKindOfDamagedPrimaryLoadsFromTheBackup) {
  struct Damage {
    const char* name;
    std::function<std::string(const std::string&)> apply;
  };
  const std::vector<Damage> damages = {
      {"empty", [](const std::string&) { return std::string(); }},
      {"truncated", [](const std::string& good) { return good.substr(0, good.size() - 2); }},
      {"garbage", [](const std::string& good) { return std::string(good.size(), '\xff'); }},
      {"wrong version",
       [](const std::string& good) {
         proto::gnsshal::NvStore message;
         message.ParseFromString(good);
         message.set_version(2);
         return message.SerializeAsString();
       }},
      {"flipped blob byte",
       [](const std::string& good) {
         std::string bad = good;
         bad[bad.find("new")] = 'N';
         return bad;
       }},
      {"larger than the limit",
       [](const std::string&) { return std::string(PlatformNvStore::kMaxFileBytes + 1, '\0'); }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    std::filesystem::remove(file());
    std::filesystem::remove(backup());
    writeTwoGenerations();
    writeAll(file(), damage.apply(readAll(file())));

    platform::log::Capture capture;
    auto store = open();
    EXPECT_EQ(store->recall(1), bytes("old"));
    EXPECT_TRUE(capture.contains("Needed to read from backup file"));
    // The primary is valid again and the backup untouched.
    EXPECT_EQ(parseFile(file()).items(0).blob(), "old");
    EXPECT_EQ(parseFile(backup()).items(0).blob(), "old");
  }
}

// Cut between two items, the file still parses: only its count tells.
TEST_F(NvStoreTest, PrimaryCutBetweenItemsLoadsTheWholeBackup) {
  {
    auto store = open();
    for (int item = 1; item <= 3; ++item) ASSERT_TRUE(store->storePermanent(item, bytes("old" + std::to_string(item))));
    store->flushPermanent();
    for (int item = 1; item <= 3; ++item) ASSERT_TRUE(store->storePermanent(item, bytes("new" + std::to_string(item))));
  }
  const std::string whole = readAll(file());
  const std::string intactBackup = readAll(backup());
  const proto::gnsshal::NvStore written = parseFile(file());
  ASSERT_EQ(written.items_size(), 3);
  EXPECT_EQ(written.item_count(), 3);
  for (int kept = 0; kept <= 3; ++kept) {
    SCOPED_TRACE(kept);
    // The version and the first `kept` items, as a cut after them leaves them.
    proto::gnsshal::NvStore prefix;
    prefix.set_version(written.version());
    for (int i = 0; i < kept; ++i) *prefix.add_items() = written.items(i);
    const std::string cut = prefix.SerializeAsString();
    ASSERT_EQ(whole.compare(0, cut.size(), cut), 0);
    ASSERT_LT(cut.size(), whole.size());
    writeAll(file(), cut);
    writeAll(backup(), intactBackup);

    platform::log::Capture capture;
    auto store = open();
    for (int item = 1; item <= 3; ++item) EXPECT_EQ(store->recall(item), bytes("old" + std::to_string(item)));
    EXPECT_TRUE(capture.contains("NvStore,readCacheFromFile,Missing item count,"));
    EXPECT_TRUE(capture.contains("Needed to read from backup file"));
    EXPECT_EQ(parseFile(file()).items_size(), 3);
    EXPECT_EQ(readAll(backup()), intactBackup);
  }
}

TEST_F(NvStoreTest, CountOtherThanTheItemsLoadsTheBackup) {
  writeTwoGenerations();
  proto::gnsshal::NvStore message = parseFile(file());
  message.set_item_count(2);
  writeAll(file(), message.SerializeAsString());
  platform::log::Capture capture;
  EXPECT_EQ(open()->recall(1), bytes("old"));
  EXPECT_TRUE(capture.contains("NvStore,readCacheFromFile,Item count does not match,"));
}

// Files of writers that did not count still load, the primary first.
TEST_F(NvStoreTest, FilesWithoutACountLoadAsTheyAre) {
  writeTwoGenerations();
  for (const std::string& path : {file(), backup()}) {
    proto::gnsshal::NvStore message = parseFile(path);
    message.clear_item_count();
    writeAll(path, message.SerializeAsString());
  }
  platform::log::Capture capture;
  EXPECT_EQ(open()->recall(1), bytes("new"));
  EXPECT_FALSE(capture.contains("Needed to read from backup file"));
  EXPECT_EQ(parseFile(file()).item_count(), 1);
}

TEST_F(NvStoreTest, FilesAreCreatedPrivateWhateverTheUmask) {
  const mode_t previous = ::umask(0);
  writeTwoGenerations();
  ::umask(previous);
  for (const std::string& path : {file(), backup()}) {
    SCOPED_TRACE(path);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
  }
}

TEST_F(NvStoreTest, DamagedPrimaryAndBackupGiveAnEmptyCache) {
  writeTwoGenerations();
  writeAll(file(), "garbage!");
  writeAll(backup(), "");
  platform::log::Capture capture;
  auto store = open();
  EXPECT_TRUE(store->recall(1).empty());
  EXPECT_TRUE(capture.contains("using an empty cache"));
  EXPECT_EQ(parseFile(file()).items_size(), 0);
}

TEST_F(NvStoreTest, EachCacheStaysBelowTheSizeLimit) {
  auto store = open();
  EXPECT_TRUE(store->storePermanent(1, std::vector<uint8_t>(7'999'999, 1)));
  platform::log::Capture capture;
  EXPECT_FALSE(store->storePermanent(2, std::vector<uint8_t>(1, 2)));
  EXPECT_TRUE(capture.contains("NvStore,NV_LIMIT_TOTAL_SIZE reached,8000000,8000000"));
  EXPECT_TRUE(store->recall(2).empty());
  // The session cache counts its own total.
  EXPECT_TRUE(store->storeSession(3, std::vector<uint8_t>(1000, 3)));

  auto other = std::make_unique<PlatformNvStore>((fDirectory / "other.bin").string(), false);
  ASSERT_TRUE(other->storePermanent(1, std::vector<uint8_t>(5'000'000, 1)));
  ASSERT_TRUE(other->storePermanent(2, std::vector<uint8_t>(1'000'000, 2)));
  EXPECT_TRUE(other->storePermanent(1, std::vector<uint8_t>(5'000'000, 9)));
  EXPECT_EQ(other->recall(1)[0], 9);
}

TEST_F(NvStoreTest, AnIdLivesWithDataInOneCacheOnly) {
  auto store = open();
  ASSERT_TRUE(store->storeSession(7, bytes("session")));
  platform::log::Capture capture;
  EXPECT_FALSE(store->storePermanent(7, bytes("permanent")));
  EXPECT_TRUE(capture.contains("NvStore,Item already in alternate cache"));
  EXPECT_TRUE(store->clear(7));
  EXPECT_TRUE(store->storePermanent(7, bytes("permanent")));
  // The emptied session item still answers first.
  EXPECT_TRUE(store->recall(7).empty());
}

TEST_F(NvStoreTest, NamedTypesAreStoredAboveTheNumberedIds) {
  platform::log::Capture capture;
  {
    auto store = open();
    ASSERT_TRUE(store->storePermanent(static_cast<NvStorage::NamedType>(5), bytes("named")));
    EXPECT_EQ(store->recall(static_cast<NvStorage::NamedType>(5)), bytes("named"));
  }
  EXPECT_TRUE(capture.contains(",id,6,size,5,"));
  const proto::gnsshal::NvStore written = parseFile(file());
  ASSERT_EQ(written.items_size(), 1);
  EXPECT_EQ(written.items(0).id(), 2147483648LL + 5);
}

TEST_F(NvStoreTest, VerboseStoresDumpTheirStateAroundEachStore) {
  platform::log::Capture capture;
  PlatformNvStore store(file(), true);
  ASSERT_TRUE(store.storePermanent(3, bytes("abc")));
  // "pre-store" and "post-store" (the tags are private data).
  EXPECT_EQ(capture.count("NvStore,printState,begin,"), 2u);
  EXPECT_EQ(capture.count("NvStore,printState,end,"), 2u);
  EXPECT_TRUE(capture.contains("NvStore,printState,id,3,size,3,hash,ba7816bf,"));
  capture.clear();
  PlatformNvStore quiet((fDirectory / "quiet.bin").string(), false);
  ASSERT_TRUE(quiet.storePermanent(3, bytes("abc")));
  EXPECT_FALSE(capture.contains("NvStore,printState"));
}

TEST_F(NvStoreTest, HardClearLeavesEmptyStoresInBothFiles) {
  {
    auto store = open();
    ASSERT_TRUE(store->storePermanent(1, bytes("data")));
    ASSERT_TRUE(store->storeSession(2, bytes("session")));
    store->flushSession();
    store->flushPermanent();
  }
  {
    auto clearing = open();
    EXPECT_TRUE(clearing->clearSessionStorage());
    EXPECT_TRUE(clearing->clearPermanentStorage());
  }
  EXPECT_EQ(parseFile(file()).items_size(), 0);
  EXPECT_EQ(parseFile(backup()).items_size(), 0);
  platform::log::Capture capture;
  auto store = open();
  for (const platform::log::Record& record : capture.records()) {
    EXPECT_NE(record.level, platform::log::Level::Error) << record.message;
  }
  EXPECT_TRUE(store->recall(1).empty());
}

TEST_F(NvStoreTest, ThePathComesFromThePreferences) {
  HalSettings settings(33);
  settings.set("NvStoreFile", platform::Value((settings.directory() / "prefs-store.bin").string()));
  {
    PlatformNvStore store(settings.preferences());
    EXPECT_EQ(store.filePath(), (settings.directory() / "prefs-store.bin").string());
    ASSERT_TRUE(store.storePermanent(4, bytes("x")));
  }
  EXPECT_EQ(parseFile(settings.directory() / "prefs-store.bin").items(0).blob(), "x");
}

// A child flushes new generations in a loop and is killed at random moments;
// every reload must find one whole generation, never an older one than the
// last reload saw, an empty or a mixed store.
TEST_F(NvStoreTest, KilledFlushesLeaveTheOldOrTheNewContent) {
  constexpr int kItems = 3;
  // Each blob begins with its generation in eight decimal digits.
  auto generationOf = [](const std::vector<uint8_t>& blob) {
    if (blob.size() < 8) return -1;
    int generation = 0;
    for (int i = 0; i < 8; ++i) generation = generation * 10 + (blob[i] - '0');
    return generation;
  };
  auto content = [](int generation, int item) {
    std::vector<uint8_t> blob(64 * 1024, static_cast<uint8_t>('a' + item));
    for (int i = 7; i >= 0; --i, generation /= 10) blob[i] = static_cast<uint8_t>('0' + generation % 10);
    return blob;
  };
  {
    auto store = open();
    for (int item = 0; item < kItems; ++item) ASSERT_TRUE(store->storePermanent(item, content(0, item)));
    store->flushPermanent();
  }
  std::mt19937 random(12345);
  int lastSeen = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      platform::log::setStderrEnabled(false);
      PlatformNvStore store(file(), false);
      for (int generation = lastSeen + 1;; ++generation) {
        for (int item = 0; item < kItems; ++item) store.storePermanent(item, content(generation, item));
        store.flushPermanent();
      }
    }
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 30'000)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    PlatformNvStore reloaded(file(), false);
    const int generation = generationOf(reloaded.recall(0));
    ASSERT_GE(generation, lastSeen);
    for (int item = 0; item < kItems; ++item) ASSERT_EQ(reloaded.recall(item), content(generation, item));
    lastSeen = generation;
  }
}

}  // namespace
