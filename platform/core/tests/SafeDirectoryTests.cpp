/*
 * Tests SafeDirectory against real files in a temporary tree. Each test plants links, a FIFO,
 * foreign-owned entries or ordinary files there, works on them through SafeDirectory handles and
 * compares the errno or status that comes back. A victim file outside the directory under test
 * shows whether an operation reached through a planted name. Failures travel in the handle's
 * status rather than as exceptions, so a refused directory can still be called and reports its
 * error again. Some ownership checks run only as root, since giving a file to another user needs
 * that privilege.
 */
#include "platform/core/SafeDirectory.h"
#include "platform/core/tests/FileTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace platform {
namespace {

namespace fs = std::filesystem;
using testfiles::contents;
using testfiles::killWritersMidway;
using testfiles::writePlain;

// The code under test works in shared, while the victim lies in the sibling directory elsewhere,
// so a changed victim means that an operation left its directory.
class SafeDirectoryTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/core-safedir-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
    // array and not a string literal.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    fRoot = pattern;
    fs::create_directory(fRoot / "shared");
    fs::create_directory(fRoot / "elsewhere");
    fVictim = fRoot / "elsewhere" / "victim";
    writePlain(fVictim, "precious\n", 0644);
  }
  void TearDown() override { fs::remove_all(fRoot); }

  // lstat describes a link itself, not its target. The mask drops the file type bits, so a regular
  // file with st_mode 0100644 gives 0644.
  static mode_t modeOf(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::lstat(file.c_str(), &info), 0) << file;
    return info.st_mode & 07777;
  }
  void expectVictimUntouched() const {
    EXPECT_EQ(contents(fVictim), "precious\n");
    EXPECT_EQ(modeOf(fVictim), 0644u);
  }
  // Each call opens a new handle. The check is an EXPECT because an ASSERT returns without a value
  // and cannot stand in a function that has a result; after a failure the caller gets the refused
  // handle.
  SafeDirectory shared() const {
    SafeDirectory directory = SafeDirectory::open(fRoot / "shared");
    EXPECT_TRUE(directory.ok()) << directory.status().text;
    return directory;
  }

  fs::path fRoot;
  fs::path fVictim;
};

TEST_F(SafeDirectoryTest, FilesAreWrittenReadRenamedListedAndRemoved) {
  SafeDirectory dir = shared();
  OpenFile log = dir.openForWriting("app.log");
  ASSERT_TRUE(log.ok()) << log.status().text;
  ASSERT_TRUE(log.write("one\n").ok());
  ASSERT_TRUE(log.close().ok());
  // The default mode appends, so reopening the file keeps its first line and the read below finds
  // both.
  log = dir.openForWriting("app.log");
  ASSERT_TRUE(log.write("two\n").ok());
  ASSERT_TRUE(log.sync().ok());
  EXPECT_EQ(dir.read("app.log", 100).bytes, "one\ntwo\n");

  ASSERT_TRUE(dir.rename("app.log", "app.log.1").ok());
  ASSERT_TRUE(dir.openForWriting("app.log", WriteMode::Truncate).write("three\n").ok());
  // The second truncation discards "three", so only "four" remains.
  ASSERT_TRUE(dir.openForWriting("app.log", WriteMode::Truncate).write("four\n").ok());
  EXPECT_EQ(contents(fRoot / "shared" / "app.log"), "four\n");
  ASSERT_TRUE(dir.replace("state", "v1").ok());
  EXPECT_EQ(dir.list().names, (std::vector<std::string>{"app.log", "app.log.1", "state"}));

  EXPECT_EQ(dir.create("state").status().error, EEXIST);
  EXPECT_TRUE(dir.remove("app.log.1").ok());
  EXPECT_EQ(dir.remove("app.log.1").error, ENOENT);
  EXPECT_EQ(dir.read("absent", 10).status, ReadStatus::Missing);
  // The file holds the two bytes "v1"; a limit of 1 must give TooLarge, not a shortened result.
  EXPECT_EQ(dir.read("state", 1).status, ReadStatus::TooLarge);

  // A name must be one plain path component: empty names, dot names and names with a slash are
  // refused with EINVAL, whether or not the path would resolve.
  for (const char* name : {"", ".", "..", "../elsewhere/victim", "a/b"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(dir.openForWriting(name).status().error, EINVAL);
    EXPECT_EQ(dir.replace(name, "x").error, EINVAL);
    EXPECT_EQ(dir.remove(name).error, EINVAL);
    EXPECT_EQ(dir.makeSubdirectory(name).status().error, EINVAL);
  }
  expectVictimUntouched();
}

// Every operation, given the name of a symbolic link to another file, fails
// with ELOOP and leaves both the link and its target as they were.
TEST_F(SafeDirectoryTest, LinkPlantedAtTheNameIsRefusedAndItsTargetUnchanged) {
  struct Case {
    const char* name;
    std::function<int(const SafeDirectory&)> run;  // the errno it ends with
  };
  // The read case maps ReadStatus::Untrusted to ELOOP, because read reports a status of its own
  // and the loop below compares errno values.
  const std::vector<Case> cases = {
      {"create", [](const SafeDirectory& d) { return d.create("next.log").status().error; }},
      {"append", [](const SafeDirectory& d) { return d.openForWriting("next.log").status().error; }},
      {"truncate",
       [](const SafeDirectory& d) { return d.openForWriting("next.log", WriteMode::Truncate).status().error; }},
      {"replace", [](const SafeDirectory& d) { return d.replace("next.log", "evil").error; }},
      {"chmod", [](const SafeDirectory& d) { return d.chmod("next.log", 0666).error; }},
      {"read", [](const SafeDirectory& d) { return d.read("next.log", 100).status == ReadStatus::Untrusted ? ELOOP : 0; }},
      {"rotate from", [](const SafeDirectory& d) { return d.rename("next.log", "old.log").error; }},
      {"rotate onto", [](const SafeDirectory& d) {
         // The source must exist, or the rename could fail for want of it instead of for the link
         // at its destination.
         EXPECT_TRUE(d.replace("current.log", "current").ok());
         return d.rename("current.log", "next.log").error;
       }},
      {"prune", [](const SafeDirectory& d) { return d.remove("next.log").error; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path link = fRoot / "shared" / "next.log";
    fs::create_symlink(fVictim, link);
    EXPECT_EQ(c.run(shared()), ELOOP);
    EXPECT_EQ(fs::read_symlink(link), fVictim);
    expectVictimUntouched();
    // The next case plants the same link again, and create_symlink throws when the name is taken.
    fs::remove(link);
  }
}

TEST_F(SafeDirectoryTest, LinkPlantedAtTheDirectoryIsRefused) {
  const fs::path link = fRoot / "link-to-elsewhere";
  fs::create_directory_symlink(fRoot / "elsewhere", link);
  SafeDirectory opened = SafeDirectory::open(link);
  EXPECT_FALSE(opened.ok());
  EXPECT_EQ(opened.status().error, ELOOP);
  EXPECT_EQ(opened.replace("victim", "evil").error, ELOOP);  // a refused directory refuses everything

  // The logger's own folder under a user-writable parent.
  fs::create_directory_symlink(fRoot / "elsewhere", fRoot / "shared" / "logs");
  SafeDirectory dir = shared();
  for (bool make : {true, false}) {
    // Creating and merely opening are both tried: an existing link must not pass for the wanted
    // subdirectory either way.
    SafeDirectory sub = make ? dir.makeSubdirectory("logs") : dir.openSubdirectory("logs");
    EXPECT_EQ(sub.status().error, ELOOP) << sub.status().text;
    EXPECT_FALSE(sub.openForWriting("victim", WriteMode::Truncate).ok());
  }
  expectVictimUntouched();
  EXPECT_EQ(fs::read_symlink(fRoot / "shared" / "logs"), fRoot / "elsewhere");
}

// A second name for another file (a hard link, or a file someone else
// left) is neither written nor re-moded.
TEST_F(SafeDirectoryTest, ExistingFileThatIsNotPlainlyOursIsRefused) {
  const fs::path planted = fRoot / "shared" / "next.log";
  // Both names lead to one inode, so truncating or re-moding next.log would show in the victim's
  // bytes or mode.
  ASSERT_EQ(::link(fVictim.c_str(), planted.c_str()), 0);
  SafeDirectory dir = shared();
  EXPECT_EQ(dir.openForWriting("next.log", WriteMode::Truncate).status().error, EPERM);
  EXPECT_EQ(dir.chmod("next.log", 0600).error, EPERM);
  expectVictimUntouched();
  fs::remove(planted);

  // A plain blocking open of a FIFO for writing waits for a reader, and there is none here, so
  // such an open would hang the test.
  ASSERT_EQ(::mkfifo(planted.c_str(), 0644), 0);
  EXPECT_FALSE(dir.openForWriting("next.log").ok());  // neither blocks nor writes
  fs::remove(planted);

  if (::geteuid() == 0) {
    writePlain(planted, "theirs", 0644);
    ASSERT_EQ(::chown(planted.c_str(), 4321, 4321), 0);
    EXPECT_EQ(dir.openForWriting("next.log").status().error, EPERM);
    EXPECT_EQ(contents(planted), "theirs");
    EXPECT_EQ(modeOf(planted), 0644u);
  }
}

TEST_F(SafeDirectoryTest, NewFilesGetExactlyTheModeAskedWhateverTheUmask) {
  // The umask takes bits away from the mode given at creation: 0640 would end as 0600 under 077
  // and as 0 under 0777. The modes below must come out the same under each mask.
  for (mode_t mask : {mode_t{0}, mode_t{077}, mode_t{0777}}) {
    SCOPED_TRACE(mask);
    const mode_t saved = ::umask(mask);
    SafeDirectory dir = shared();
    // These checks are EXPECTs because an ASSERT would return before the umask is restored, and
    // the mask belongs to the whole process.
    EXPECT_TRUE(dir.create("created").ok());
    EXPECT_TRUE(dir.openForWriting("appended").ok());
    EXPECT_TRUE(dir.openForWriting("grouped", WriteMode::Append, 0640).ok());
    EXPECT_TRUE(dir.replace("replaced", "x").ok());
    SafeDirectory sub = dir.makeSubdirectory("sub");
    EXPECT_TRUE(sub.ok()) << sub.status().text;
    ::umask(saved);
    const fs::path base = fRoot / "shared";
    EXPECT_EQ(modeOf(base / "created"), 0600u);
    EXPECT_EQ(modeOf(base / "appended"), 0600u);
    EXPECT_EQ(modeOf(base / "grouped"), 0640u);
    EXPECT_EQ(modeOf(base / "replaced"), 0600u);
    EXPECT_EQ(modeOf(base / "sub"), 0700u);
    // The next mask needs an empty directory: create would fail with EEXIST on a leftover file,
    // and the other calls would not be making new ones.
    fs::remove_all(base);
    fs::create_directory(base);
  }
  // An existing log that was readable by all is made private on opening.
  writePlain(fRoot / "shared" / "old.log", "old\n", 0644);
  EXPECT_TRUE(shared().openForWriting("old.log").ok());
  EXPECT_EQ(modeOf(fRoot / "shared" / "old.log"), 0600u);
  EXPECT_TRUE(shared().chmod("old.log", 0640).ok());
  EXPECT_EQ(modeOf(fRoot / "shared" / "old.log"), 0640u);
}

TEST_F(SafeDirectoryTest, DirectoryOwnerAndWritersAreChecked) {
  const fs::path open = fRoot / "open";
  fs::create_directory(open);
  // chmod sets these bits exactly, whereas the mode from create_directory depends on the umask.
  // The sticky bit does not make the directory acceptable by default; only writableByOthers does.
  ASSERT_EQ(::chmod(open.c_str(), 01777), 0);
  EXPECT_EQ(SafeDirectory::open(open).status().error, EPERM);
  EXPECT_TRUE(SafeDirectory::open(open, {.owner = {}, .anyOwner = false, .writableByOthers = true}).ok());
  EXPECT_EQ(SafeDirectory::open(fVictim).status().error, ENOTDIR);
  EXPECT_EQ(SafeDirectory::open(fRoot / "absent").status().error, ENOENT);

  // A directory of another user; root's are always accepted.
  const fs::path foreign = fRoot / "foreign";
  fs::create_directory(foreign);
  DirectoryTrust trust;
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(foreign.c_str(), 4321, 4321), 0);
  } else {
    // Without root the directory cannot be given away, so the expected owner moves instead: the
    // directory stays the caller's and the trust names the next user id.
    trust.owner = ::geteuid() + 1;
  }
  EXPECT_EQ(SafeDirectory::open(foreign, trust).status().error, EPERM);
  trust.anyOwner = true;
  EXPECT_TRUE(SafeDirectory::open(foreign, trust).ok());
  if (::geteuid() == 0) {
    EXPECT_TRUE(SafeDirectory::open(foreign, {.owner = 4321, .anyOwner = false, .writableByOthers = false}).ok());
    // Another user's directory planted where the logger makes its own.
    EXPECT_EQ(shared().makeSubdirectory("../foreign").status().error, EINVAL);
    // A rename keeps the owner, so makeSubdirectory now finds a directory of user 4321 and must
    // refuse it rather than adopt it.
    fs::rename(foreign, fRoot / "shared" / "logs");
    EXPECT_EQ(shared().makeSubdirectory("logs").status().error, EPERM);
  }
}

// A writer killed at any point leaves one complete version and no stray
// temporary file that a later replace trips over.
TEST_F(SafeDirectoryTest, ReplaceIsAtomic) {
  // Both versions have the same length but different letters, so a file cut short or mixed from
  // the two equals neither.
  const std::string a(1 << 18, 'a');
  const std::string b(1 << 18, 'b');
  ASSERT_TRUE(shared().replace("state", a).ok());
  std::optional<SafeDirectory> child;  // opened in the writer process
  killWritersMidway(
      4, 11, 20000,
      [&](int i) {
        if (!child) child.emplace(SafeDirectory::open(fRoot / "shared"));
        // Odd i writes a and even i writes b, so successive replaces really change the content.
        return child->replace("state", i % 2 ? a : b).ok();
      },
      [&](int round) {
        const std::string now = contents(fRoot / "shared" / "state");
        EXPECT_TRUE(now == a || now == b) << "round " << round << ": size " << now.size();
      });
  SafeDirectory dir = shared();
  ASSERT_TRUE(dir.replace("state", "final").ok());
  EXPECT_EQ(dir.read("state", 100).bytes, "final");
  EXPECT_EQ(modeOf(fRoot / "shared" / "state"), 0600u);
}

}  // namespace
}  // namespace platform
