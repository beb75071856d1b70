// The request store: maps, expiry with a manual clock, the JSON file and
// its readers, concurrency, and crash safety of its writes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "consentd/Daemon/RequestStore.h"
#include "consentd/tests/TestSupport.h"
#include "platform/clock/Clock.h"
#include "platform/core/TrustedFile.h"
#include "platform/core/ValueCodec.h"
#include "platform/log/Log.h"

namespace consentd {
namespace {

using platform::Value;
using testing::TempRoot;

constexpr double kUnix = 978307200.0;
constexpr double kStart = 800000000.0;  // calendar seconds of the manual clock

class RequestStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { clock->setCalendarSeconds(kStart); }

  std::filesystem::path support() const { return root.path() / "support"; }
  std::filesystem::path file() const { return support() / "Nodwell/RequestStore.plist"; }

  Value readFile() const {
    auto read = platform::readFile(file(), 1u << 24);
    EXPECT_TRUE(read.ok()) << read.error;
    auto decoded = platform::decodeJson(read.bytes);
    EXPECT_TRUE(decoded.ok()) << decoded.error;
    return decoded.value;
  }
  void writeFile(const std::string& text) const {
    std::filesystem::create_directories(file().parent_path());
    std::ofstream(file()) << text;
  }
  // The file's entries as item -> (request, timeInterval).
  std::map<std::string, std::pair<std::string, double>> fileEntries() const {
    std::map<std::string, std::pair<std::string, double>> entries;
    Value content = readFile();
    for (const auto& entry : content.arrayValue())
      entries[entry["itemIdentifier"].stringValue()] = {entry["requestIdentifier"].stringValue(),
                                                        entry["timeInterval"].doubleValue()};
    return entries;
  }

  TempRoot root;
  platform::clock::ScopedManualClock clock;
};

TEST_F(RequestStoreTest, StoreReplaceAndRemove) {
  platform::log::Capture capture;
  RequestStore store(support());
  store.storeRequestWithItemIdentifier("item-1", "req-a");
  clock->setCalendarSeconds(kStart + 10.5);
  store.storeRequestWithItemIdentifier("item-1", "req-b");
  store.storeRequestWithItemIdentifier("item-2", "req-c");
  store.flush();
  EXPECT_EQ(store.requestIdentifierWithItemIdentifier("item-1"), "req-b");
  EXPECT_TRUE(store.containsRequestWithIdentifier("req-a"));  // its date stays until a restart
  auto entries = fileEntries();
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries["item-1"], std::make_pair(std::string("req-b"), kStart + 10.5 + kUnix));
  EXPECT_TRUE(capture.contains(
      "RequestStore: Storing request. Item identifier: item-1, request identifier: req-b"));
  EXPECT_TRUE(capture.contains("RequestStore: Stored file succesfully"));

  store.removeRequestWithIdentifier("req-b");
  store.flush();
  EXPECT_FALSE(store.containsRequestWithIdentifier("req-b"));
  EXPECT_EQ(store.requestIdentifierWithItemIdentifier("item-1"), std::nullopt);
  EXPECT_EQ(fileEntries()["item-1"], std::make_pair(std::string("req-b"), 0.0));
  EXPECT_TRUE(capture.contains("RequestStore: Removing request. Request identifier: req-b"));
  // The file is compact JSON.
  auto bytes = platform::readFile(file(), 1 << 20).bytes;
  EXPECT_EQ(bytes.find('\n'), std::string::npos);

  RequestStore restarted(support());
  EXPECT_FALSE(restarted.containsRequestWithIdentifier("req-a"));
  EXPECT_EQ(restarted.requestIdentifierWithItemIdentifier("item-1"), std::nullopt);
  EXPECT_EQ(restarted.requestIdentifierWithItemIdentifier("item-2"), "req-c");
}

TEST_F(RequestStoreTest, EntriesExpireAfterThreeDays) {
  RequestStore store(support());
  store.storeRequestWithItemIdentifier("item", "req");
  clock->setCalendarSeconds(kStart + RequestStore::kExpirySeconds - 1);
  EXPECT_TRUE(store.containsRequestWithIdentifier("req"));
  EXPECT_EQ(store.requestIdentifierWithItemIdentifier("item"), "req");
  clock->setCalendarSeconds(kStart + RequestStore::kExpirySeconds);
  EXPECT_FALSE(store.containsRequestWithIdentifier("req"));
  EXPECT_EQ(store.requestIdentifierWithItemIdentifier("item"), std::nullopt);
}

TEST_F(RequestStoreTest, LoadingDropsExpiredAndUnreadableEntries) {
  double now = kStart + kUnix;
  writeFile("[" +
            std::string(R"({"itemIdentifier": "young", "requestIdentifier": "r1", "timeInterval": )") +
            std::to_string(now - 259199) + "}," +
            R"({"itemIdentifier": "old", "requestIdentifier": "r2", "timeInterval": )" + std::to_string(now - 259200) +
            "}," + R"({"itemIdentifier": "future", "requestIdentifier": "r3", "timeInterval": )" +
            std::to_string(now + 3600) + "}," +
            R"({"itemIdentifier": "no-time", "requestIdentifier": "r4"},)"
            R"({"itemIdentifier": "text-time", "requestIdentifier": "r5", "timeInterval": "12345"},)"
            R"({"itemIdentifier": 6, "requestIdentifier": "r6", "timeInterval": 1e12},)"
            R"({"itemIdentifier": "removed", "requestIdentifier": "r7", "timeInterval": 0.0},)"
            R"("a string", 7, null])");
  RequestStore store(support());
  EXPECT_TRUE(store.containsRequestWithIdentifier("r1"));
  EXPECT_TRUE(store.containsRequestWithIdentifier("r3"));
  for (const char* gone : {"r2", "r4", "r5", "r6", "r7"}) {
    SCOPED_TRACE(gone);
    EXPECT_FALSE(store.containsRequestWithIdentifier(gone));
  }
  EXPECT_EQ(store.requestIdentifierWithItemIdentifier("young"), "r1");
  // The entry from the future counts from the time of loading.
  clock->setCalendarSeconds(kStart + RequestStore::kExpirySeconds - 1);
  EXPECT_TRUE(store.containsRequestWithIdentifier("r3"));
  clock->setCalendarSeconds(kStart + RequestStore::kExpirySeconds);
  EXPECT_FALSE(store.containsRequestWithIdentifier("r3"));
}

TEST_F(RequestStoreTest, BadOrMissingFilesLeaveEmptyMaps) {
  struct Case {
    const char* name;
    std::optional<std::string> content;
    const char* log;
  };
  std::vector<Case> cases = {
      {"missing", std::nullopt, "RequestStore: Error retrieving file. Error: "},
      {"not JSON", "[{\"itemIdentifier\": ", "RequestStore: Error decoding file"},
      {"an object", R"({"itemIdentifier": "a", "requestIdentifier": "b", "timeInterval": 1e12})",
       "RequestStore: Error decoding file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(support());
    if (c.content) writeFile(*c.content);
    platform::log::Capture capture;
    RequestStore store(support());
    EXPECT_TRUE(capture.contains(c.log));
    EXPECT_EQ(store.requestIdentifierWithItemIdentifier("a"), std::nullopt);
    if (c.content) {
      EXPECT_EQ(platform::readFile(file(), 1 << 20).bytes, *c.content);  // left in place
      store.storeRequestWithItemIdentifier("x", "y");
      store.flush();
      EXPECT_EQ(fileEntries().size(), 1u);  // and replaced by the next write
    }
  }
}

TEST_F(RequestStoreTest, ClearEmptiesTheMapsAndDeletesTheFile) {
  RequestStore store(support());
  store.storeRequestWithItemIdentifier("item", "req");
  store.flush();
  ASSERT_TRUE(std::filesystem::exists(file()));
  platform::log::Capture capture;
  store.clearRequests();
  EXPECT_FALSE(store.containsRequestWithIdentifier("req"));
  store.flush();
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_TRUE(capture.contains("RequestStore: Clearing requests"));
  EXPECT_TRUE(capture.contains("RequestStore: Deleted file succesfully"));
  store.clearRequests();
  store.flush();
  EXPECT_TRUE(capture.contains("RequestStore: Error deleting file. Error: "));
}

TEST_F(RequestStoreTest, FolderIsMadeWhenMissingAndItsFailureFailsTheChange) {
  {
    platform::log::Capture capture;
    RequestStore store(support() / "deeper");
    EXPECT_TRUE(capture.contains("RequestStore: Directory path doesn't exist"));
    EXPECT_TRUE(std::filesystem::is_directory(support() / "deeper/Nodwell"));
  }
  std::filesystem::create_directories(support());
  std::ofstream(support() / "blocked") << "a file where the folder should be";
  platform::log::Capture capture;
  RequestStore store(support() / "blocked");
  store.storeRequestWithItemIdentifier("item", "req");
  // A change that could not be stored is not kept in memory either.
  EXPECT_FALSE(store.flush());
  EXPECT_FALSE(store.containsRequestWithIdentifier("req"));
  EXPECT_TRUE(capture.contains("RequestStore: Failed to create directory path. Error: "));
  EXPECT_GE(capture.count("RequestStore: Failed to get file path"), 2u);
}

TEST_F(RequestStoreTest, FlushTellsWhetherTheFileHoldsTheMaps) {
  RequestStore store(support());
  store.storeRequestWithItemIdentifier("item", "req");
  EXPECT_TRUE(store.flush());
  store.clearRequests();
  EXPECT_TRUE(store.flush());
  store.clearRequests();  // nothing left to delete: still as it should be
  EXPECT_TRUE(store.flush());

  std::filesystem::create_directories(support());
  std::ofstream(support() / "blocked") << "a file where the folder should be";
  RequestStore blocked(support() / "blocked");
  blocked.storeRequestWithItemIdentifier("item", "req");
  EXPECT_FALSE(blocked.flush());
  blocked.clearRequests();
  EXPECT_FALSE(blocked.flush());
}

// The generation of a running process: the low 32 bits of its start time
// (field 22 of /proc/<pid>/stat).
std::string generationOf(pid_t pid) {
  std::string stat = testing::readFileText("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22; ++i) fields >> field;
  return field.empty() ? field : std::to_string(uint32_t(std::stoull(field)));
}

// A writer killed between writing its temporary file and renaming it leaves
// the temporary behind; the next store removes such leftovers, and only
// them: the temporary of a writer still running (a process of that pid with
// that generation: here pid 1, or this process) may be renamed over the
// store any moment. A pid that now belongs to another process (pid 1 or
// this process with another start time) or to none is a leftover.
TEST_F(RequestStoreTest, StaleTemporaryFilesAreRemovedAtStart) {
  auto folder = file().parent_path();
  std::filesystem::create_directories(folder);
  pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string prefix = "RequestStore.plist.tmp.";
  const std::string own = std::to_string(::getpid());
  const std::string ownStart = generationOf(::getpid());
  const std::string initStart = generationOf(1);
  ASSERT_FALSE(ownStart.empty());
  ASSERT_FALSE(initStart.empty());
  const std::vector<std::string> kept{prefix + "1." + initStart + ".abc", prefix + own + "." + ownStart + ".0123456789ab"};
  const std::vector<std::string> stale{
      prefix + std::to_string(ended) + "." + ownStart + ".00000000beef",
      prefix + "1." + std::to_string(uint32_t(std::stoull(initStart) + 1)) + ".abc",  // pid 1, but not that process
      prefix + own + "." + std::to_string(uint32_t(std::stoull(ownStart) + 1)) + ".0123456789ab",  // an earlier holder
      prefix + own + ".0123456789ab",                           // no start time
      prefix + "x",
  };
  for (const std::string& name : kept) std::ofstream(folder / name) << "[";
  for (const std::string& name : stale) std::ofstream(folder / name) << "[";
  std::ofstream(folder / "Other.plist") << "[]";
  writeFile(R"([{"itemIdentifier": "i", "requestIdentifier": "r", "timeInterval": )" +
            std::to_string(kStart + kUnix) + "}]");
  RequestStore store(support());
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected{"Other.plist", "RequestStore.plist"};
  expected.insert(expected.end(), kept.begin(), kept.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  EXPECT_TRUE(store.containsRequestWithIdentifier("r"));
}

// Whatever failed, the maps are what the file holds: every change that a
// failed write did not store is undone and reported so (also those queued
// behind it), none of them comes back with a later write, and a change
// made afterwards is confirmed by its own write.
TEST_F(RequestStoreTest, AFailedWriteLeavesTheMapsAsTheFileHoldsThem) {
  RequestStore store(support());
  ASSERT_TRUE(store.flush(store.storeRequestWithItemIdentifier("kept", "req-kept")));
  // A file where the store's folder was: every write fails.
  const auto folder = file().parent_path();
  std::filesystem::rename(folder, support() / "aside");
  std::ofstream(folder) << "in the way";
  constexpr int kWriters = 8;
  std::vector<std::thread> writers;
  std::vector<bool> confirmed(kWriters, true);
  for (int i = 0; i < kWriters; ++i)
    writers.emplace_back([&, i] {
      RequestStore::Change change = store.storeRequestWithItemIdentifier("item-" + std::to_string(i), "req-" + std::to_string(i));
      confirmed[i] = store.flush(change);
    });
  for (auto& writer : writers) writer.join();
  for (int i = 0; i < kWriters; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(confirmed[i]);
    EXPECT_EQ(store.requestIdentifierWithItemIdentifier("item-" + std::to_string(i)), std::nullopt);
  }
  EXPECT_EQ(store.requestIdentifierWithItemIdentifier("kept"), "req-kept");
  EXPECT_FALSE(store.checkWritable());
  // Room again: the next change is stored by itself alone.
  std::filesystem::remove(folder);
  std::filesystem::rename(support() / "aside", folder);
  EXPECT_TRUE(store.checkWritable());
  ASSERT_TRUE(store.flush(store.storeRequestWithItemIdentifier("late", "req-late")));
  EXPECT_TRUE(store.flush());
  auto entries = fileEntries();
  std::set<std::string> items;
  for (const auto& [item, entry] : entries) items.insert(item);
  EXPECT_EQ(items, (std::set<std::string>{"kept", "late"}));
  RequestStore reread(support());
  EXPECT_EQ(reread.requestIdentifierWithItemIdentifier("item-0"), std::nullopt);
  EXPECT_EQ(reread.requestIdentifierWithItemIdentifier("late"), "req-late");
}

TEST_F(RequestStoreTest, ConcurrentChangesLeaveAFileThatMatchesTheMaps) {
  constexpr int kThreads = 16;
  constexpr int kOperations = 250;
  RequestStore store(support());
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&store, t] {
      std::mt19937 random(static_cast<unsigned>(t));
      for (int i = 0; i < kOperations; ++i) {
        std::string item = "item-" + std::to_string(random() % 64);
        std::string request = "req-" + std::to_string(t) + "-" + std::to_string(i);
        switch (random() % 4) {
          case 0:
          case 1: store.storeRequestWithItemIdentifier(item, request); break;
          case 2: store.removeRequestWithIdentifier("req-" + std::to_string(t) + "-" + std::to_string(i - 1)); break;
          case 3: store.containsRequestWithIdentifier(request); break;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  store.flush();
  auto entries = fileEntries();
  EXPECT_FALSE(entries.empty());
  for (int i = 0; i < 64; ++i) {
    std::string item = "item-" + std::to_string(i);
    SCOPED_TRACE(item);
    auto found = entries.find(item);
    std::optional<std::string> request = store.requestIdentifierWithItemIdentifier(item);
    if (found == entries.end()) {
      EXPECT_EQ(request, std::nullopt);
      continue;
    }
    bool live = found->second.second != 0.0;
    EXPECT_EQ(store.containsRequestWithIdentifier(found->second.first), live);
    EXPECT_EQ(request, live ? std::optional(found->second.first) : std::nullopt);
  }
}

TEST_F(RequestStoreTest, KilledWriterLeavesAWholeFile) {
  std::string writer = std::string(std::getenv("LUMARO_BIN_DIR")) + "/consent-store-writer";
  std::mt19937 random(12345);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], 1);
      ::execl(writer.c_str(), writer.c_str(), support().c_str(), nullptr);
      ::_exit(127);
    }
    ::close(out[1]);
    char ready[8] = {0};
    ASSERT_GT(::read(out[0], ready, sizeof ready - 1), 0);
    ::close(out[0]);
    // Let the writer replace the file a random number of times, then kill it
    // wherever it is.
    int replacements = static_cast<int>(random() % 20) + 1;
    ino_t last = 0;
    for (int seen = 0, polls = 0; seen < replacements && polls < 200000; ++polls) {
      struct stat info {};
      if (::stat(file().c_str(), &info) == 0 && info.st_ino != last) {
        last = info.st_ino;
        ++seen;
      }
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    Value content = readFile();
    ASSERT_TRUE(content.isArray());
    EXPECT_FALSE(content.arrayValue().empty());
    for (const auto& entry : content.arrayValue()) {
      EXPECT_TRUE(entry["itemIdentifier"].isString());
      EXPECT_TRUE(entry["requestIdentifier"].isString());
      EXPECT_TRUE(entry["timeInterval"].isNumber());
    }
  }
}

TEST(RequestStoreSharedTest, SharedStoreLivesInTheUsersApplicationSupport) {
  // The shared store keeps the folder of its first use for the process, so
  // the root of that use lives as long (a repeated run finds its file there).
  static TempRoot root;
  RequestStore& store = RequestStore::sharedStore();
  ::unsetenv("LUMARO_ROOT");  // as any other test's root does when it ends
  EXPECT_EQ(&store, &RequestStore::sharedStore());
  store.storeRequestWithItemIdentifier("i", "r");
  store.flush();
  EXPECT_TRUE(std::filesystem::exists(root.path() / "var/user/Library/Nodwell/RequestStore.plist"));
}

}  // namespace
}  // namespace consentd
