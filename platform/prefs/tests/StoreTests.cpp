#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/core/PropertyList.h"
#include "platform/log/Log.h"
#include "platform/prefs/Domains.h"
#include "platform/prefs/Store.h"

namespace platform::prefs {
namespace {

namespace fs = std::filesystem;

class StoreTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/core-prefs-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    fDir = pattern;
  }
  void TearDown() override { fs::remove_all(fDir); }

  // Writes a domain file the way an administrator's tool would.
  void writeDomain(std::string_view domain, const Dictionary& values, mode_t mode = 0644) {
    const fs::path file = domainFile(fDir, domain);
    ASSERT_EQ(writePropertyList(file, Value(values), {.mode = mode, .temporary = {}}), "");
  }
  // Rewrites a file in place (same inode), as an editor might.
  static void rewriteInPlace(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  }

  fs::path fDir;
};

TEST_F(StoreTest, SearchOrderDomainsThenManagedFileThenDefaults) {
  Store store("com.lumaro.test", fDir);
  store.addSuite("orbitd");
  store.registerDefaults(Dictionary{{"LogLevel", 0}, {"PvtmTimeOut", 30}, {"OnlyDefault", "d"},
                                    {"InGlobal", "default"}, {"InSuite", "default"}});
  const fs::path managed = fDir / "managed.plist";
  ASSERT_EQ(writePropertyList(managed, Dictionary{{"LogLevel", 2}, {"PvtmTimeOut", 45}}), "");
  std::optional<Dictionary> registered = store.registerDefaultsFromFile(managed);
  ASSERT_TRUE(registered);
  EXPECT_EQ(registered->size(), 2u);

  writeDomain("orbitd", Dictionary{{"LogLevel", 4}, {"InSuite", "suite"}, {"InApp", "suite"}});
  writeDomain("com.lumaro.test", Dictionary{{"InApp", "app"}});
  writeDomain(kGlobalDomain, Dictionary{{"InGlobal", "global"}, {"InSuite", "global"}, {"InApp", "global"}});

  struct Case {
    const char* key;
    std::optional<Value> expected;
  };
  const std::vector<Case> cases = {
      {"LogLevel", Value(4)},            // the domain beats the managed file
      {"PvtmTimeOut", Value(45)},        // the managed file beats the default
      {"OnlyDefault", Value("d")},
      {"InApp", Value("app")},           // application domain first
      {"InSuite", Value("suite")},       // then the suites
      {"InGlobal", Value("global")},     // then the global domain
      {"Nowhere", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(store.value(c.key), c.expected);
  }
  EXPECT_EQ(store.searchList(), (std::vector<std::string>{"com.lumaro.test", "orbitd", "global"}));
  EXPECT_EQ(store.integerValue("Nowhere"), 0);
  EXPECT_FALSE(store.boolValue("Nowhere"));
  EXPECT_FALSE(store.stringValue("Nowhere"));

  // Re-registering replaces only the keys given.
  store.registerDefaults(Dictionary{{"OnlyDefault", "again"}});
  EXPECT_EQ(store.stringValue("OnlyDefault"), "again");
  EXPECT_EQ(store.integerValue("PvtmTimeOut"), 45);

  Dictionary all = store.dictionaryRepresentation();
  EXPECT_EQ(all.find("LogLevel")->int64Value(), 4);
  EXPECT_EQ(all.find("InApp")->stringValue(), "app");
  EXPECT_EQ(all.find("InSuite")->stringValue(), "suite");
  EXPECT_EQ(all.size(), 6u);
  EXPECT_EQ(all.entries().front().first, "LogLevel");  // registration order first
}

TEST_F(StoreTest, MissingOrBadManagedFileRegistersNothing) {
  Store store("app", fDir);
  EXPECT_FALSE(store.registerDefaultsFromFile(fDir / "absent.plist"));
  ASSERT_EQ(writePropertyList(fDir / "list.plist", Array{1, 2}), "");
  log::Capture capture;
  EXPECT_FALSE(store.registerDefaultsFromFile(fDir / "list.plist"));
  EXPECT_TRUE(capture.contains("not a dictionary"));
  ASSERT_EQ(writePropertyList(fDir / "open.plist", Dictionary{{"LogLevel", 6}}, {.mode = 0666, .temporary = {}}),
            "");
  EXPECT_FALSE(store.registerDefaultsFromFile(fDir / "open.plist"));
  EXPECT_TRUE(capture.contains("Ignoring untrusted file"));
  EXPECT_FALSE(store.value("LogLevel"));
}

TEST_F(StoreTest, FileChangedOnDiskIsSeenAtTheNextRead) {
  Store store("orbitd", fDir);
  store.registerDefaults(Dictionary{{"LogLevel", 0}});
  EXPECT_EQ(store.integerValue("LogLevel"), 0);

  writeDomain("orbitd", Dictionary{{"LogLevel", 3}});  // created
  EXPECT_EQ(store.integerValue("LogLevel"), 3);
  writeDomain("orbitd", Dictionary{{"LogLevel", 5}});  // replaced atomically
  EXPECT_EQ(store.integerValue("LogLevel"), 5);
  // Edited in place twice at once: same inode, same size, likely the same
  // file times; still seen.
  const fs::path file = domainFile(fDir, "orbitd");
  rewriteInPlace(file, R"({"LogLevel": 1})");
  EXPECT_EQ(store.integerValue("LogLevel"), 1);
  rewriteInPlace(file, R"({"LogLevel": 2})");
  EXPECT_EQ(store.integerValue("LogLevel"), 2);
  fs::remove(file);  // removed: back to the default
  EXPECT_EQ(store.integerValue("LogLevel"), 0);

  // Another writer's store sees this one's writes.
  Store writer("orbitd", fDir);
  ASSERT_TRUE(writer.setValue("LogLevel", 6));
  EXPECT_EQ(store.integerValue("LogLevel"), 6);
}

TEST_F(StoreTest, UntrustedOrDamagedDomainFileIsIgnored) {
  Store store("orbitd", fDir);
  store.registerDefaults(Dictionary{{"ForceDisableOrbitd", false}});
  const fs::path file = domainFile(fDir, "orbitd");

  struct Case {
    const char* name;
    mode_t mode;
    const char* text;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"world writable", 0646, R"({"ForceDisableOrbitd": true})", "Ignoring untrusted file"},
      {"group writable", 0660, R"({"ForceDisableOrbitd": true})", "Ignoring untrusted file"},
      {"malformed", 0644, R"({"ForceDisableOrbitd": tru)", "Ignoring preferences file"},
      {"not a dictionary", 0644, "[true]", "not a dictionary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file);
    rewriteInPlace(file, c.text);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    log::Capture capture;
    EXPECT_FALSE(store.boolValue("ForceDisableOrbitd"));
    EXPECT_FALSE(store.boolValue("ForceDisableOrbitd"));
    EXPECT_EQ(capture.count(c.logged), 1u);  // once per change, not per read
    // Writes refuse to replace a file they could not read, and leave it.
    EXPECT_FALSE(store.setValue("Other", 1));
    EXPECT_FALSE(store.synchronize());
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.text);
  }
  // Mended, it counts again.
  rewriteInPlace(file, R"({"ForceDisableOrbitd": true})");
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  EXPECT_TRUE(store.boolValue("ForceDisableOrbitd"));

  if (::geteuid() == 0) {
    // A root process ignores a domain file another user owns.
    ASSERT_EQ(::chown(file.c_str(), 4321, 4321), 0);
    log::Capture capture;
    EXPECT_FALSE(store.boolValue("ForceDisableOrbitd"));
    EXPECT_TRUE(capture.contains("is not root"));
  }
}

TEST_F(StoreTest, WritesPersistAtomicallyAndKeepOtherKeys) {
  {
    Store store("com.orvane.glyphd", fDir / "new" / "dir");
    EXPECT_TRUE(store.synchronize());  // nothing there yet is fine
    ASSERT_TRUE(store.setValue("version", 2));
    ASSERT_TRUE(store.setValue("deleteDelay", 1.5));
    ASSERT_TRUE(store.setValue("issues", Dictionary{{"a", Array{"x"}}}));
    ASSERT_TRUE(store.setValue("version", 3));
    ASSERT_TRUE(store.removeValue("deleteDelay"));
    ASSERT_TRUE(store.removeValue("never-there"));
    EXPECT_FALSE(store.setValue("fd", Value::ofFileDescriptor(0)));  // no JSON form
    EXPECT_TRUE(store.synchronize());
  }
  Store reader("com.orvane.glyphd", fDir / "new" / "dir");
  EXPECT_EQ(reader.integerValue("version"), 3);
  EXPECT_FALSE(reader.value("deleteDelay"));
  EXPECT_EQ((*reader.value("issues"))["a"][size_t{0}].stringValue(), "x");
  struct stat info {};
  ASSERT_EQ(::stat(domainFile(fDir / "new" / "dir", "com.orvane.glyphd").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Parses of the domain file `domain` that `capture` saw: reads of the file
// whose bytes were new to the store.
size_t parses(const log::Capture& capture, const std::string& domain) {
  size_t count = 0;
  for (const std::string& message : capture.messages()) {
    if (message.starts_with("Read preferences domain " + domain + " (") && !message.ends_with(", unchanged)")) ++count;
  }
  return count;
}

// The store keeps what it wrote: reads while the file is recent (and so
// looked at again) do not parse it, and a batch of keys is one write.
TEST_F(StoreTest, WhatTheStoreWroteIsNotParsedAgain) {
  Store store("lexicon", fDir);
  log::Capture capture;
  ASSERT_TRUE(store.setValue("k", 1));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(store.integerValue("k"), 1);
  ASSERT_TRUE(store.setValues(Dictionary{{"a", "x"}, {"b", 2}, {"k", Value()}}));
  EXPECT_TRUE(store.synchronize());
  EXPECT_FALSE(store.value("k"));
  EXPECT_EQ(store.stringValue("a"), "x");
  EXPECT_EQ(capture.count("Wrote preferences domain lexicon"), 2u);
  EXPECT_EQ(parses(capture, "lexicon"), 0u);
  // Another writer's change is still seen, and parsed once.
  Store other("lexicon", fDir);
  ASSERT_TRUE(other.setValue("b", 3));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(store.integerValue("b"), 3);
  EXPECT_EQ(parses(capture, "lexicon"), 2u);  // by `other` before its write, by `store` after it
  Store reader("lexicon", fDir);
  EXPECT_EQ(reader.dictionaryRepresentation(), (Dictionary{{"a", "x"}, {"b", 3}}));
}

// A modification time in the future (set by hand) does not keep the file
// recent for ever: once its change time has aged, reads cost a stat, and a
// later rewrite, which takes the time of its own moment, is still seen.
TEST_F(StoreTest, AModificationTimeInTheFutureDoesNotMakeEveryReadReadTheFile) {
  writeDomain("orbitd", Dictionary{{"LogLevel", 3}});
  const fs::path file = domainFile(fDir, "orbitd");
  timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT}, {.tv_sec = ::time(nullptr) + 10 * 365 * 86400, .tv_nsec = 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  // The change time is the moment of the touch, which only time can age.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  Store store("orbitd", fDir);
  log::Capture capture;
  for (int i = 0; i < 50; ++i) EXPECT_EQ(store.integerValue("LogLevel"), 3);
  EXPECT_EQ(capture.count("Read preferences domain orbitd"), 1u);
  rewriteInPlace(file, R"({"LogLevel": 4})");
  EXPECT_EQ(store.integerValue("LogLevel"), 4);
}

// Writers in several threads and another process, each with its own store
// of one domain: no key is lost.
TEST_F(StoreTest, ConcurrentWritersLoseNoKeys) {
  constexpr int kPerWriter = 25;
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Store store("shared", fDir);
    for (int i = 0; i < kPerWriter; ++i) {
      if (!store.setValue("p" + std::to_string(i), i)) ::_exit(1);
    }
    ::_exit(0);
  }
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      Store store("shared", fDir);
      for (int i = 0; i < kPerWriter; ++i) {
        if (!store.setValue("t" + std::to_string(t) + "-" + std::to_string(i), i)) ++failures;
        store.integerValue("p0");  // reads interleave with the writes
      }
    });
  }
  for (auto& thread : threads) thread.join();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(failures.load(), 0);
  Store reader("shared", fDir);
  EXPECT_EQ(reader.dictionaryRepresentation().size(), size_t{4 * kPerWriter});
}

TEST_F(StoreTest, DomainFilesLiveUnderTheSystemRoot) {
  ASSERT_EQ(::setenv("LUMARO_ROOT", fDir.c_str(), 1), 0);
  const fs::path home = ::geteuid() == 0 ? "root" : "var/user";
  EXPECT_EQ(domainFile("orbitd"), fDir / home / "lumaro/preferences/orbitd.plist");
  Store store("orbitd");
  EXPECT_EQ(store.directory(), fDir / home / "lumaro/preferences");
  ASSERT_TRUE(store.setValue("LogLevel", 1));
  EXPECT_TRUE(fs::exists(domainFile("orbitd")));
  ::unsetenv("LUMARO_ROOT");
  for (const char* bad : {"", ".", "..", "a/b", "../x"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(isValidDomainName(bad));
    Store invalid(bad, fDir);
    EXPECT_FALSE(invalid.setValue("k", 1));
  }
  store.addSuite("../escape");
  EXPECT_EQ(store.searchList().size(), 2u);
}

}  // namespace
}  // namespace platform::prefs
