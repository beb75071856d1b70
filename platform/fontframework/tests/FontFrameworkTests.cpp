/*
 * Exercises URL conversion, the font scanner, the user-fonts table and the lock that guards its
 * updates, against real font files and a real file system. The fixture gives each test that uses
 * it a temporary system root, so registrations land in a directory that TearDown deletes. Tests
 * place font copies below that root, call the library with their file URLs, and then check both
 * the result records and the table read back from disk.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/fontframework/FileURL.h"
#include "platform/fontframework/FontScanner.h"
#include "platform/fontframework/GlyphcastDaemonManager.h"
#include "platform/fontframework/PropertyListFile.h"
#include "platform/fontframework/VJFont.h"

namespace platform::fonts {
namespace {

namespace fs = std::filesystem;

// These fonts must be installed on the machine: the scanner test reads them in place, while
// place() copies them.
const char* kTrueType = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kOpenTypeCFF = "/usr/share/fonts/opentype/freefont/FreeSerif.otf";
const char* kCollection = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() overwrites the X characters in the buffer it is given, so the pattern needs its
    // own writable string.
    std::string pattern = (fs::temp_directory_path() / "fontframework-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    // Must come before fonts(), whose path is resolved under this root.
    setenv("LUMARO_ROOT", root.c_str(), 1);
    fs::create_directories(fonts());
  }
  void TearDown() override {
    unsetenv("LUMARO_ROOT");
    fs::remove_all(root);
  }
  fs::path fonts() { return fs::path(VJFontCopyUserFontsDirectoryURL()) / "FontFiles" / "P"; }
  std::string place(const char* source, const std::string& name) {
    fs::copy_file(source, fonts() / name);
    return fileURLString((fonts() / name).string());
  }
  // A missing or unreadable table also comes back empty, so an empty result alone does not prove
  // that the file was written.
  Dictionary table() { return VJFontReadCacheInfo(VJFontCopyUserFontsCacheInfoFileURL()).value_or(Dictionary{}); }
  fs::path root;
};

// Covers percent escapes in both directions ("%" becomes "%25") and the refusals: another scheme,
// a host other than localhost, an escaped NUL, bad hex digits and a plain path.
TEST(FileURLTest, RoundTripsAndRefusesWhatIsNoFileURL) {
  EXPECT_EQ(fileURLString("/a b/c%d.ttf"), "file:///a%20b/c%25d.ttf");
  EXPECT_EQ(fileURLString("relative"), "");
  struct Case {
    std::string url;
    std::optional<std::string> path;
  };
  for (const auto& c : std::vector<Case>{{"file:///a%20b/c%25d.ttf", "/a b/c%d.ttf"},
                                         {"file://localhost/x", "/x"},
                                         {"http://host/x", std::nullopt},
                                         {"file://x", std::nullopt},
                                         {"file:///a%00b", std::nullopt},
                                         {"file:///a%zz", std::nullopt},
                                         {"/plain/path", std::nullopt}}) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(pathFromFileURL(c.url), c.path);
  }
  EXPECT_EQ(lastPathComponent("/a/b/"), "b");
  EXPECT_EQ(deletingLastPathComponent("/a/b/"), "/a");
}

TEST_F(FrameworkTest, ScannerReadsFacesAndRefusesBrokenFiles) {
  struct Case {
    const char* file;
    std::vector<std::string> names;
  };
  for (const auto& c : std::vector<Case>{{kTrueType, {"DejaVuSans"}},
                                         {kOpenTypeCFF, {"FreeSerif"}},
                                         {kCollection, {"WenQuanYiMicroHei", "WenQuanYiMicroHeiMono"}}}) {
    SCOPED_TRACE(c.file);
    FontScan scan = scanFontFile(c.file);
    ASSERT_EQ(scan.status, FontScan::Status::Ok) << scan.error;
    std::vector<std::string> names;
    for (const auto& f : scan.faces) names.push_back(f.postScriptName);
    EXPECT_EQ(names, c.names);
  }
  std::ifstream in(kTrueType, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::ofstream(root / "half.ttf", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  std::ofstream(root / "text.ttf") << "not a font";
  // Opening a FIFO for reading normally blocks until a writer appears. The scanner has to report
  // it as Unreadable without hanging the test.
  ASSERT_EQ(mkfifo((root / "pipe.ttf").c_str(), 0644), 0);
  EXPECT_EQ(scanFontFile(root / "half.ttf").status, FontScan::Status::NotAFont);
  EXPECT_EQ(scanFontFile(root / "text.ttf").status, FontScan::Status::NotAFont);
  EXPECT_EQ(scanFontFile(root / "pipe.ttf").status, FontScan::Status::Unreadable);
  EXPECT_EQ(scanFontFile(root / "missing.ttf").status, FontScan::Status::Unreadable);
}

// Follows one face through registration, a suspending disable, enabling and removal, with failing
// URLs mixed into the calls to show that one bad URL does not stop the others.
TEST_F(FrameworkTest, RegistrationResultsNameEveryFailure) {
  Array first, results;
  first.push_back(Value(place(kTrueType, "A")));
  EXPECT_EQ(VJFontRegisterPersistentURLsWithEnableStatus2(0, first, true, &results), 1);
  EXPECT_EQ(results[0]["result"].int64Value(), 0);
  EXPECT_EQ(results[0]["faces"], Value(Array{Value("DejaVuSans")}));

  fs::create_directories(root / "outside");
  fs::copy_file(kOpenTypeCFF, root / "outside" / "F.otf");
  std::ofstream(fonts() / "T") << "text";
  // B is a second copy of the face registered from A, so the clash is found by PostScript name and
  // not by path. The other four are outside the folder, not a font, missing, and not a file URL.
  Array more{Value(place(kTrueType, "B")), Value(fileURLString((root / "outside" / "F.otf").string())),
             Value(fileURLString((fonts() / "T").string())), Value(fileURLString((fonts() / "none").string())),
             Value("http://x/y")};
  results.clear();
  EXPECT_EQ(VJFontRegisterPersistentURLsWithEnableStatus2(0, more, false, &results), 0);
  ASSERT_EQ(results.size(), 5u);
  std::vector<int64_t> codes;
  for (const auto& r : results) codes.push_back(r["result"].int64Value());
  EXPECT_EQ(codes, (std::vector<int64_t>{kVJFontResultAlreadyRegistered, kVJFontResultOutsideFolder,
                                         kVJFontResultInvalidFont, kVJFontResultFileUnreadable,
                                         kVJFontResultFileUnreadable}));
  EXPECT_EQ(results[0]["faces"].size(), 0u);
  EXPECT_EQ(results[0]["failedFaces"], Value(Array{Value("DejaVuSans")}));
  EXPECT_TRUE(results[1]["error"].isDictionary());
  EXPECT_EQ(table().size(), 1u);

  std::optional<Array> errors;
  // The third argument disables and the fourth marks it as a suspension, so both flags must appear
  // for A. Enabling it again below must remove the "suspended" key, not just set it to false.
  VJFontEnableOrDisablePersistentURLs2(0, Array{first[0], more[0]}, false, true, &errors);
  ASSERT_TRUE(errors);
  EXPECT_EQ(errors->size(), 1u);  // only the unregistered one
  EXPECT_TRUE(table().begin()->second["disabled"].boolValue());
  EXPECT_TRUE(table().begin()->second["suspended"].boolValue());
  VJFontEnableOrDisablePersistentURLs2(0, first, true, false, &errors);
  EXPECT_FALSE(errors);
  EXPECT_FALSE(table().begin()->second.find("suspended"));

  results.clear();
  EXPECT_EQ(VJFontUnregisterUserFontsURLs(Array{first[0], more[0]}, &results), 1);
  EXPECT_EQ(results[1]["result"].int64Value(), kVJFontResultNotRegistered);
  EXPECT_TRUE(table().empty());
}

// A damaged table must not be taken for an empty one: replacing it would lose the registrations it
// held. The bytes on disk are compared to show that nothing was rewritten.
TEST_F(FrameworkTest, AnUnreadableTableIsLeftAloneAndRefusesChanges) {
  fs::create_directories(fs::path(VJFontCopyUserFontsCacheInfoFileURL()).parent_path());
  std::ofstream(VJFontCopyUserFontsCacheInfoFileURL()) << "{ damaged";
  Array results;
  EXPECT_EQ(VJFontRegisterPersistentURLsWithEnableStatus2(0, Array{Value(place(kTrueType, "A"))}, true, &results), 0);
  EXPECT_EQ(results[0]["result"].int64Value(), kVJFontResultFileUnreadable);
  std::ifstream in(VJFontCopyUserFontsCacheInfoFileURL());
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "{ damaged");
}

// A child process holds the lock while the parent tries it without blocking. The ready pipe tells
// the parent that the lock is taken; closing the release pipe tells the child to exit.
TEST_F(FrameworkTest, TheUpdateLockExcludesOtherProcesses) {
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  if (child == 0) {
    // Without this the child's own copy of the write end would keep its read() below from ever
    // seeing end of file.
    close(release[1]);
    close(ready[0]);
    UserFontsUpdateLock lock;
    char c = 1;
    (void)!write(ready[1], &c, 1);
    (void)!read(release[0], &c, 1);
    _exit(0);
  }
  close(release[0]);
  // With the parent's write end closed, a child that dies early makes read() return 0 instead of
  // blocking.
  close(ready[1]);
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  // flock() locks belong to an open file description, so this separate open competes with the
  // child's.
  int fd = open(UserFontsUpdateLock::path().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(release[1]);
  int status = 0;
  // The child must be gone before the second attempt, since its exit is what releases the lock.
  waitpid(child, &status, 0);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
  close(ready[0]);
  // The bracket runs its work exactly once before returning.
  int runs = 0;
  GlyphcastDaemonManager::sharedManager().updatingUserFonts([&] { ++runs; });
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace platform::fonts
