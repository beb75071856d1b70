/*
 * Exercises the logger in two ways: lg::format() is called directly and its text compared, and
 * lines are sent through handles and read back from a Capture or a temporary file. The
 * private-data, debug and standard error switches and the file sink are set through free functions
 * and outlive a test, so a test that changes one puts it back. File tests keep one order: set the
 * sink, log, detach it with setFileSink({}), then read the file. Death tests run their statements
 * in a child process, since those statements are meant to end it.
 */
#include "platform/log/Log.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <fstream>
#include <sstream>
#include <thread>

namespace lg = platform::log;

namespace {

// Both hooks clear the switch: SetUp so that a value left by other code cannot reveal an argument
// a test expects to be redacted, TearDown so that PrivateDataShownWhenEnabled leaves nothing
// behind even when it fails.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { lg::setPrivateDataEnabled(false); }
  void TearDown() override { lg::setPrivateDataEnabled(false); }
};

TEST_F(LogTest, AnnotationsDecideWhatIsRedacted) {
  struct Case { std::string got; const char* expected; };
  // Without an annotation numbers are shown while strings and objects are hidden; an annotation
  // overrides either default. A hidden argument is replaced whole, so "%.2s" gives "<private>" and
  // not two letters of it. In the star case 4 is the width for 7 and 1 the precision for 2.25,
  // which is exact in binary and rounds to the even digit, "2.2".
  const Case cases[] = {
      {lg::format("#gdm,start,%{public}s,%d", "gnss", 42), "#gdm,start,gnss,42"},
      {lg::format("user,%s", "alice"), "user,<private>"},
      {lg::format("user,%{private}s", "alice"), "user,<private>"},
      {lg::format("obj,%@", "name"), "obj,<private>"},
      {lg::format("obj,%{public}@", "name"), "obj,name"},
      {lg::format("n,%{private}d", 7), "n,<private>"},
      {lg::format("t,%{public}.3f", 1.23456), "t,1.235"},
      {lg::format("%{public}s:%{public}d: assertion failure in %{public}s", "a.cpp", 3, "f"),
       "a.cpp:3: assertion failure in f"},
      {lg::format("w,%{public}5d|%-3u|%x", 12, 4u, 255u), "w,   12|4  |ff"},
      {lg::format("ll,%lld,%llu,%zu", -5LL, 18446744073709551615ULL, size_t{9}),
       "ll,-5,18446744073709551615,9"},
      {lg::format("pct,100%%"), "pct,100%"},
      {lg::format("null,%{public}s", static_cast<const char*>(nullptr)), "null,(null)"},
      {lg::format("star,%{public}*d,%.*f", 4, 7, 1, 2.25), "star,   7,2.2"},
      {lg::format("cut,%{public}.3s,%.2s", "abcdef", "xyz"), "cut,abc,<private>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.got, c.expected);
  }
}

TEST_F(LogTest, PrivateDataShownWhenEnabled) {
  lg::setPrivateDataEnabled(true);
  EXPECT_EQ(lg::format("user,%s,%{private}d", "alice", 5), "user,alice,5");
}

TEST_F(LogTest, ControlCharactersInArgumentsAreEscaped) {
  // The newline becomes a backslash and an "n", and the escape byte becomes the four characters
  // \x1b, so an argument cannot begin a line that looks like a separate fault message.
  const std::string forged = lg::format("name,%{public}s", "x\nFAKE <Fault> line\t\x1b[31m");
  EXPECT_EQ(forged, "name,x\\nFAKE <Fault> line\\t\\x1b[31m");
  EXPECT_EQ(forged.find('\n'), std::string::npos);
}

TEST_F(LogTest, MalformedFormatsDoNotReadArguments) {
  // The first two calls pass no argument, so reading one would be undefined. An unclosed brace is
  // copied as text, a lone final percent sign is dropped, and the unknown "%k" is copied without
  // using up an argument, which leaves 3 for the "%d" after it.
  EXPECT_EQ(lg::format("open,%{public"), "open,%{public");
  EXPECT_EQ(lg::format("trail,%"), "trail,");
  EXPECT_EQ(lg::format("odd,%k,%{public}d", 3), "odd,%k,3");
}

TEST_F(LogTest, CaptureSeesMessagesFromEveryThreadWithCategoryAndLevel) {
  lg::Capture capture;
  const lg::Handle& general = lg::handle("com.orvane.orbitd", "general");
  // Equal subsystem and category give the same Handle object, not merely an equal one.
  EXPECT_EQ(&general, &lg::handle("com.orvane.orbitd", "general"));
  std::thread a([&] { for (int i = 0; i < 100; ++i) general.notice("#a,%d", i); });
  // This thread looks its handle up again for each line, so the lookup runs alongside the other
  // thread's logging.
  std::thread b([&] { for (int i = 0; i < 100; ++i) lg::handle("com.orvane.orbitd", "Warning").error("#b,%d", i); });
  a.join();
  b.join();
  EXPECT_EQ(capture.count("#a,"), 100u);
  EXPECT_EQ(capture.count("#b,"), 100u);
  for (const lg::Record& r : capture.records()) {
    if (r.message.starts_with("#b,")) {
      EXPECT_EQ(r.category, "Warning");
      EXPECT_EQ(r.level, lg::Level::Error);
    }
  }
}

// A writer killed in the middle of a line (here: the unfinished text of
// another process) does not swallow the next line of the file.
TEST_F(LogTest, FileSinkStartsOnANewLineAfterAnUnfinishedOne) {
  const auto path = std::filesystem::temp_directory_path() / ("log-unfinished-" + std::to_string(getpid()));
  { std::ofstream(path) << "2026-01-01 00:00:00.000000 1 other:general <Info> cut off"; }
  // The existing text has no final newline, so the sink must add one before its first line;
  // otherwise "#u,first" would land on the same line as "cut off".
  lg::setFileSink(path);
  lg::handle("com.orvane.test", "general").info("#u,first");
  lg::handle("com.orvane.test", "general").info("#u,second");
  lg::setFileSink({});
  std::ifstream in(path);
  std::string line, extra;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_TRUE(line.ends_with("cut off")) << line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_TRUE(line.ends_with("<Info> #u,first")) << line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_TRUE(line.ends_with("<Info> #u,second")) << line;
  // Exactly three lines: the repair happens once and leaves no empty line between later messages.
  EXPECT_FALSE(std::getline(in, extra));
  std::filesystem::remove(path);
}

TEST_F(LogTest, FileSinkHoldsOneLinePerMessage) {
  const auto path = std::filesystem::temp_directory_path() / ("log-sink-" + std::to_string(getpid()));
  // The sink appends to an existing file, and process ids are reused, so a leftover file would
  // shift the lines read below.
  std::filesystem::remove(path);
  lg::setFileSink(path);
  lg::handle("com.orvane.test", "general").fault("#x,first,%{public}s", "a\nb");
  lg::handle("com.orvane.test", "general").info("#x,second");
  lg::setFileSink({});
  std::ifstream in(path);
  std::string line1, line2, extra;
  ASSERT_TRUE(std::getline(in, line1));
  ASSERT_TRUE(std::getline(in, line2));
  EXPECT_FALSE(std::getline(in, extra));
  EXPECT_NE(line1.find("com.orvane.test:general <Fault> #x,first,a\\nb"), std::string::npos) << line1;
  EXPECT_NE(line2.find("<Info> #x,second"), std::string::npos) << line2;
  std::filesystem::remove(path);
}

// The log file is no one else's to read, whatever the umask: a new file is
// 0600, an existing one of this user keeps at most 0640.
TEST_F(LogTest, FileSinkModeDoesNotDependOnTheUmask) {
  const auto dir = std::filesystem::temp_directory_path() / ("log-modes-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    const char* name;
    int existing;  // mode of a file there before, or -1 for none
    mode_t umask;
    mode_t expected;
  };
  // An existing mode is masked with 0640: 0755 & 0640 is 0640, and 0600 & 0640 stays 0600, so
  // permissions are taken away but not added. For a new file, umask 0277 would turn a plain 0600
  // creation into 0400; the expected 0600 shows that the sink does not leave the mode to the
  // umask.
  const Case cases[] = {
      {"new, umask 0", -1, 0, 0600},
      {"new, umask 0277", -1, 0277, 0600},
      {"existing 0666", 0666, 0, 0640},
      {"existing 0755", 0755, 022, 0640},
      {"existing 0600", 0600, 0, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir / "log";
    std::filesystem::remove(path);
    if (c.existing >= 0) {
      std::ofstream(path) << "";
      // The mode given at creation is subject to the current umask, so chmod sets the exact
      // starting mode.
      ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.existing)), 0);
    }
    // The umask belongs to the whole process, so it is changed only around the call that sets the
    // sink.
    const mode_t saved = ::umask(c.umask);
    lg::setFileSink(path);
    ::umask(saved);
    lg::handle("com.orvane.test", "general").info("#mode");
    lg::setFileSink({});
    struct stat info {};
    // The mask 07777 drops the file type bits and keeps the permission and special bits.
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.expected);
  }
  std::filesystem::remove_all(dir);
}

// A lock on the log file, which any process that can open it could take,
// never holds up a line.
TEST_F(LogTest, FileSinkWritesWhileAnotherProcessLocksTheFile) {
  const auto path = std::filesystem::temp_directory_path() / ("log-locked-" + std::to_string(getpid()));
  std::filesystem::remove(path);
  lg::setFileSink(path);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    // The child opens the file itself because a flock belongs to the open file description; a
    // descriptor inherited through fork would share the sink's own. Read access is enough to take
    // the exclusive lock.
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
    (void)!::write(ready[1], "x", 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  // The byte arrives only once the lock is held. If the child fails it exits without writing, and
  // since the parent has closed its own write end, read returns 0 and the assertion fails instead
  // of hanging.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  // Logging on a second thread lets the test time out if the write blocks.
  auto written = std::async(std::launch::async, [] {
    lg::handle("com.orvane.test", "general").info("#locked,line");
    return true;
  });
  // The result is kept and checked later, because the holder has to be killed first: its death
  // releases the lock, so a blocked write can finish and written.wait() can return.
  const bool inTime = written.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  written.wait();
  lg::setFileSink({});
  EXPECT_TRUE(inTime);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("<Info> #locked,line"), std::string::npos) << text.str();
  std::filesystem::remove(path);
}

TEST_F(LogTest, LongMessagesAreCutAndSayHowMuch) {
  const std::string big(12'000'000, 'a');
  const std::string newlines(1'000'000, '\n');
  std::string accents;
  for (int i = 0; i < 10'000; ++i) accents += "\xc3\xa9";  // two bytes each
  // The prefix "#ok," takes the other 4 bytes, so the message is exactly kMaxMessageBytes long and
  // must not be cut.
  const std::string fits(lg::kMaxMessageBytes - 4, 'f');
  struct Case {
    const char* name;
    std::string message;
    size_t fullSize;  // what the message would be without the bound
  };
  // Full sizes count the output, not the input: each newline is escaped to two bytes, giving 4 +
  // 2,000,000, and the redacted case is 9 bytes of "#private," plus 9 of "<private>", 18 in all,
  // however long its argument.
  const Case cases[] = {
      {"12 MB argument", lg::format("#big,%{public}s", big.c_str()), 5 + big.size()},
      {"escapes counted", lg::format("#nl,%{public}s", newlines.c_str()), 4 + 2 * newlines.size()},
      {"no split character", lg::format("%{public}s", accents.c_str()), accents.size()},
      {"at the bound", lg::format("#ok,%{public}s", fits.c_str()), lg::kMaxMessageBytes},
      {"redacted", lg::format("#private,%s", big.c_str()), 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LE(c.message.size(), lg::kMaxMessageBytes);
    const size_t marker = c.message.rfind("...<cut ");
    if (c.fullSize <= lg::kMaxMessageBytes) {
      EXPECT_EQ(c.message.size(), c.fullSize);
      EXPECT_EQ(marker, std::string::npos);
      continue;
    }
    ASSERT_NE(marker, std::string::npos);
    // The marker's number is the full size less the bytes kept before it, so kept and cut bytes
    // add up to fullSize.
    EXPECT_EQ(c.message.substr(marker), "...<cut " + std::to_string(c.fullSize - marker) + " bytes>");
    // The cut may give up only the room its marker needs, not a large part of the message.
    EXPECT_GT(marker, lg::kMaxMessageBytes - 40);
    // 0xc3 is the first byte of each two-byte accent; ending on it would leave half a character.
    EXPECT_NE(static_cast<unsigned char>(c.message[marker - 1]), 0xc3u);
  }

  // And so is the line written, whatever the sink.
  const auto path = std::filesystem::temp_directory_path() / ("log-cut-" + std::to_string(getpid()));
  lg::setFileSink(path);
  lg::Capture capture;
  lg::handle("com.orvane.test", "general").error("#big,%{public}s", big.c_str());
  lg::setFileSink({});
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(capture.records()[0].message, cases[0].message);
  // The 200 spare bytes are for what the sink writes around the message, such as the time, handle
  // names and level.
  EXPECT_LT(std::filesystem::file_size(path), lg::kMaxMessageBytes + 200);
  std::filesystem::remove(path);
}

TEST_F(LogTest, FileSinkTakesDebugLinesOnlyWithTheDebugSwitch) {
  const auto path = std::filesystem::temp_directory_path() / ("log-debug-" + std::to_string(getpid()));
  std::filesystem::remove(path);
  // With standard error off, the file is the only sink, so enabled() answers for the file alone.
  lg::setStderrEnabled(false);
  lg::setFileSink(path);
  const lg::Handle& general = lg::handle("com.orvane.test", "general");
  lg::setDebugEnabled(false);
  EXPECT_FALSE(general.enabled(lg::Level::Debug));
  EXPECT_TRUE(general.enabled(lg::Level::Default));
  general.debug("#d,hidden");
  general.notice("#n,shown");
  lg::setDebugEnabled(true);
  EXPECT_TRUE(general.enabled(lg::Level::Debug));
  general.debug("#d,shown");
  lg::setDebugEnabled(false);
  lg::setFileSink({});
  // No sink is left at this point, so even an error is reported as not enabled.
  EXPECT_FALSE(general.enabled(lg::Level::Error));
  {
    lg::Capture capture;  // a capture takes every level
    EXPECT_TRUE(general.enabled(lg::Level::Debug));
  }
  lg::setStderrEnabled(true);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().find("#d,hidden"), std::string::npos);
  EXPECT_NE(text.str().find("<Default> #n,shown"), std::string::npos);
  EXPECT_NE(text.str().find("<Debug> #d,shown"), std::string::npos);
  std::filesystem::remove(path);
}

// A string argument that ends the process when anything reads it.
const char* unreadableText() {
  // PROT_NONE makes a read of the page raise a fault. The page is mapped once and kept for the
  // life of the process.
  static void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return static_cast<const char*>(page);
}

TEST(LogDeathTest, LineNoSinkTakesIsNeverFormatted) {
  // This style starts the test program afresh for each death test and runs this test up to the
  // statement, so the child maps its own probe page.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const lg::Handle& general = lg::handle("com.orvane.test", "general");
  const char* probe = unreadableText();
  ASSERT_NE(probe, MAP_FAILED);
  // The probe works: a line some sink takes reads it.
  EXPECT_DEATH(
      {
        lg::Capture capture;
        general.debug("#probe,%{public}s", probe);
      },
      "");
  // Exit code 0 is reached only if none of the three calls touched the probe. The first is refused
  // for its level while standard error is on; the error line is refused because no sink remains.
  // The switches change in the child only, so nothing needs restoring.
  EXPECT_EXIT(
      {
        lg::setDebugEnabled(false);
        lg::setFileSink({});
        general.debug("#probe,%{public}s,%{public}@", probe, probe);
        lg::setStderrEnabled(false);
        general.error("#probe,%{public}s", probe);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(LogDeathTest, AssertionFailureLogsAndEnds) {
  // TestBody is the method the TEST macro puts this code in, hence the function name in the
  // message. The pattern accepts any line number, so edits above do not break it.
  EXPECT_DEATH(PLATFORM_ASSERT(lg::handle("com.orvane.test", "general"), 1 + 1 == 3),
               "LogTests.cpp:[0-9]+: assertion failure in TestBody");
}

}  // namespace
