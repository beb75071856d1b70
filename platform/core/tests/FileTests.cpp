/*
 * Tests atomic replacement of files, the trust check on configuration files, and property lists
 * stored on disk, using real files in a temporary directory that the fixture creates and removes
 * for each test. The write functions return an error text that is empty on success, hence the
 * comparisons with "". Reads return a status, which the tests compare with the expected
 * ReadStatus. The helpers writePlain and contents bypass the code under test, so they can plant
 * damaged files and look at results independently.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/AtomicFile.h"
#include "platform/core/PropertyList.h"
#include "platform/core/TrustedFile.h"
#include "platform/core/tests/FileTestSupport.h"
#include "platform/log/Log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testfiles::contents;
using testfiles::killWritersMidway;
using testfiles::writePlain;

class FileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/core-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    fDir = pattern;
  }
  void TearDown() override { fs::remove_all(fDir); }

  // Finds temporary files by ".tmp" anywhere in the name, so a test that calls this must not use
  // that text in its own file names.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fDir)) {
      std::string name = entry.path().filename();
      if (name.find(".tmp") != std::string::npos) names.push_back(name);
    }
    return names;
  }

  fs::path fDir;
};

TEST_F(FileTest, AtomicWriteReplacesContentWithTheRequestedMode) {
  const fs::path target = fDir / "state.bin";
  ASSERT_EQ(writeFileAtomically(target, "first"), "");
  // The target already exists here, so this also shows that the requested mode applies to a
  // replacement.
  ASSERT_EQ(writeFileAtomically(target, "second", {.mode = 0600, .temporary = {}}), "");
  EXPECT_EQ(contents(target), "second");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_TRUE(leftovers().empty());

  // A missing directory fails cleanly and creates nothing.
  EXPECT_NE(writeFileAtomically(fDir / "no" / "such", "x"), "");
  EXPECT_FALSE(fs::exists(fDir / "no"));
}

// `renamed` tells a caller whether the target holds the new content: true
// after a write, false for one that failed before the rename.
TEST_F(FileTest, AtomicWriteSaysWhetherTheTargetWasReplaced) {
  bool renamed = false;
  ASSERT_EQ(writeFileAtomically(fDir / "state.bin", "new", {.mode = 0600, .temporary = {}, .renamed = &renamed}), "");
  EXPECT_TRUE(renamed);
  fs::create_directory(fDir / "folder");
  // The flag is still true from the first write, so the failing call has to clear it itself.
  EXPECT_NE(writeFileAtomically(fDir / "folder", "new", {.mode = 0600, .temporary = {}, .renamed = &renamed}), "");
  EXPECT_FALSE(renamed);  // a directory is not replaced by a file
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(FileTest, FixedTemporaryNameReplacesAStaleLeftover) {
  const fs::path target = fDir / "gps_nvstore.bin";
  const fs::path temporary = fDir / "gps_nvstore.bin.tmp";
  ASSERT_EQ(writeFileAtomically(target, "old"), "");
  writePlain(temporary, "half-written garbage from a crash", 0644);
  ASSERT_EQ(writeFileAtomically(target, "new", {.mode = 0644, .temporary = temporary}), "");
  EXPECT_EQ(contents(target), "new");
  EXPECT_FALSE(fs::exists(temporary));
  // A symbolic link planted at the temporary name is not followed.
  const fs::path victim = fDir / "victim";
  writePlain(victim, "keep", 0644);
  fs::create_symlink(victim, temporary);
  // If the link were followed, "newer" would end up in the victim file.
  ASSERT_EQ(writeFileAtomically(target, "newer", {.mode = 0644, .temporary = temporary}), "");
  EXPECT_EQ(contents(victim), "keep");
  EXPECT_EQ(contents(target), "newer");
}

// A writer killed at an arbitrary point leaves the target with one complete
// version, and the next write succeeds despite any leftover temporary file.
TEST_F(FileTest, InterruptedWriterLeavesOldOrNewNeverAMix) {
  // The child alternates between the two contents, beginning with b, so each write changes the
  // whole file and a mix or a short file matches neither string. Kills start after the child's
  // first complete write. A killed process can't clean up, so leftovers() is not checked here.
  const fs::path target = fDir / "big.plist";
  const std::string a(1 << 20, 'a');
  const std::string b(1 << 20, 'b');
  ASSERT_EQ(writeFileAtomically(target, a), "");
  // Each write takes a few milliseconds: the kill lands within one of them.
  killWritersMidway(
      6, 7, 20000, [&](int i) { return writeFileAtomically(target, i % 2 ? a : b).empty(); },
      [&](int round) {
        const std::string now = contents(target);
        EXPECT_TRUE(now == a || now == b) << "round " << round << ": size " << now.size();
      });
  ASSERT_EQ(writeFileAtomically(target, "final"), "");
  EXPECT_EQ(contents(target), "final");
}

TEST_F(FileTest, TrustCheckOfConfigurationFiles) {
  struct Case {
    const char* name;
    mode_t mode;
    ReadStatus expected;
  };
  // The write bits for group and others decide the result: 0664 has the group bit 020 and 0646 has
  // the bit 002 for others, while 0644 has neither.
  const std::vector<Case> cases = {
      {"owner only", 0600, ReadStatus::Ok},
      {"world readable", 0644, ReadStatus::Ok},
      {"group writable", 0664, ReadStatus::Untrusted},
      {"world writable", 0646, ReadStatus::Untrusted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = fDir / (std::string(c.name) + ".plist");
    writePlain(file, "{}", c.mode);
    // A new capture per case keeps the message of an earlier case from satisfying the check below.
    log::Capture capture;
    FileRead read = readTrustedFile(file, 1024);
    EXPECT_EQ(read.status, c.expected) << read.error;
    EXPECT_EQ(capture.contains("Ignoring untrusted file"), c.expected == ReadStatus::Untrusted);
    // The plain read does not check.
    EXPECT_TRUE(readFile(file, 1024).ok());
  }
  EXPECT_EQ(readTrustedFile(fDir / "absent", 1024).status, ReadStatus::Missing);
  EXPECT_EQ(readTrustedFile(fDir, 1024).status, ReadStatus::Untrusted);  // a directory
  writePlain(fDir / "big", std::string(2000, 'x'), 0644);
  // The mode 0644 passes the trust check, so the 2000 bytes against a limit of 1024 are what this
  // read reports.
  EXPECT_EQ(readTrustedFile(fDir / "big", 1024).status, ReadStatus::TooLarge);

  // Giving a file to another owner takes root privileges, so other users skip this part. The mode
  // is an accepted one, which leaves the owner as the reason for the refusal.
  if (::geteuid() == 0) {
    // Root trusts only root's files.
    const fs::path foreign = fDir / "foreign.plist";
    writePlain(foreign, "{}", 0644);
    ASSERT_EQ(::chown(foreign.c_str(), 4321, 4321), 0);
    FileRead read = readTrustedFile(foreign, 1024);
    EXPECT_EQ(read.status, ReadStatus::Untrusted);
    EXPECT_EQ(read.error, "owner 4321 is not root");
  }
}

TEST_F(FileTest, PropertyListFilesRoundTripAndReportDamage) {
  const fs::path file = fDir / "orbitd.plist";
  const Value value = Dictionary{{"LogLevel", 2}, {"Name", "x"}, {"When", Value::ofDate(5.0)}};
  ASSERT_EQ(writePropertyList(file, value), "");
  // Requiring trust here also checks that the writer's default mode is one the trust check
  // accepts.
  PropertyListRead read = readPropertyList(file, FileTrustPolicy::RequireTrusted);
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.value, value);
  EXPECT_EQ(contents(file).back(), '\n');

  writePlain(file, R"({"LogLevel": 2,)", 0644);
  read = readPropertyList(file);
  EXPECT_EQ(read.status, ReadStatus::Malformed);
  // The result object is reused, so this shows that the value from the earlier good read is gone.
  EXPECT_TRUE(read.value.isNull());
  EXPECT_EQ(contents(file), R"({"LogLevel": 2,)");  // left for inspection
  EXPECT_EQ(readPropertyList(fDir / "none.plist").status, ReadStatus::Missing);
  // A descriptor is an index into what accompanies a message, so it can't be stored in a file and
  // the write returns an error.
  EXPECT_NE(writePropertyList(file, Value::ofFileDescriptor(1)), "");
}

}  // namespace
}  // namespace platform
