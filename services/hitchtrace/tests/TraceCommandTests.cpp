/*
 * Runs the tool's save, augment, symbolicate, lookup and reboot commands as real processes against
 * a made-up system root. The TraceCommands fixture writes what the kernel and the daemon would
 * provide: a trace state, a process list and, through recordEvents, a buffer of events. Tests then
 * check the exit status and messages, and open the resulting trace files with the same TraceFile
 * code the tool's platform layer offers. Tests that save a file need root and are skipped without
 * it. Much of the checking is about failures: a refused or interrupted command must leave earlier
 * files as they were and no half-made ones behind.
 */
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "platform/clock/Clock.h"
#include "services/hitchtrace/Platform/KernelTrace.h"
#include "services/hitchtrace/Platform/TraceChunks.h"
#include "services/hitchtrace/Platform/TraceFile.h"
#include "services/hitchtrace/Platform/TraceFormat.h"
#include "services/hitchtrace/Sources/Usage.h"
#include "services/hitchtrace/tests/ToolRunner.h"

namespace hitchtrace::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kTag = "\033[1;31mERROR:\033[0m ";
const char* kUuid = "11111111-2222-3333-4444-555555555555";

// Joining the tool's own usage lines keeps the expected errors in step with the help text.
std::string usageText() {
  std::string text;
  for (const char* line : usageStrings()) text += line;
  return text;
}

// The regular chunk tags of a trace file, in order.
std::vector<uint32_t> chunkTags(const fs::path& path) {
  int err = 0;
  auto file = TraceFile::open(path, TraceFile::Mode::kRead, err);
  std::vector<uint32_t> tags;
  // A file that does not open gives an empty list, so a test that expects chunks fails with a
  // plain message.
  if (!file) return tags;
  for (const Chunk& chunk : file->chunks()) {
    if (!chunk.isHeader()) tags.push_back(chunk.tag);
  }
  return tags;
}

// Gives nothing both when the file does not open and when the tag is absent; use it on chunks that
// hold JSON, as parsing throws on others.
std::optional<json> chunkJson(const fs::path& path, uint32_t tag) {
  int err = 0;
  auto file = TraceFile::open(path, TraceFile::Mode::kRead, err);
  if (!file) return std::nullopt;
  std::optional<json> last;  // augmenting appends: the last chunk of a tag is the newest
  for (const Chunk& chunk : file->chunks()) {
    if (chunk.tag == tag) last = json::parse(file->data(chunk));
  }
  return last;
}

class TraceCommands : public TempRoot {
 protected:
  // The base class has to go first, since it creates the folder that the paths below lie in. State
  // 2 is a background trace, which a plain save needs; 1 is foreground and 0 is off.
  void SetUp() override {
    TempRoot::SetUp();
    // What the kernel and the daemon know: a background trace of one
    // process with a symbolised main binary.
    setTraceState(2);
    // The tests lean on these values: thread 7 belongs to pid 42, and "main" covers addresses
    // 0x1000 to 0x10ff (4096, size 256).
    writeFile(at("/var/run/kerntrace/processes.json"),
              json{{"processes",
                    {{{"pid", 42},
                      {"name", "Mail"},
                      {"threads", {7}},
                      {"binary",
                       {{"uuid", kUuid},
                        {"name", "Mail"},
                        {"bundleIdentifier", "com.orvane.mail"},
                        {"bundleShortVersion", "2.1"},
                        {"bundleVersion", "210"},
                        {"symbols", {{{"address", 4096}, {"size", 256}, {"name", "main"}}}}}}}}}}
                  .dump());
  }

  // The append happens inside the test process, so the root variable is set just for this call;
  // run() sets it separately for the tool. Events add to those already in the buffer.
  void recordEvents(const std::vector<TraceEvent>& events) {
    setenv("LUMARO_ROOT", root().c_str(), 1);
    ASSERT_EQ(kerntrace::buffer_append(events), 0);
    unsetenv("LUMARO_ROOT");
  }

  // A complete trace file as the save writes it.
  fs::path savedFile(const std::string& name) {
    // The event's time of 100 matters to callers: log entries they add later use the same time so
    // as to fall within the trace.
    recordEvents({{100, 7, 0x01020000, 0, {}}});
    // -n saves without symbols, which leaves something for augment and symbolicate to add. The
    // name may include a subfolder, as it is taken relative to the root.
    ToolResult result = run({"save", "-n", name});
    EXPECT_EQ(result.status, 0) << result.err;
    return root() / name;
  }
};

TEST_F(TraceCommands, SaveWritesTheDatedDefaultFileWithModeAndOwner) {
  REQUIRE_ROOT();
  recordEvents({{100, 7, 0x01020000, 0, {}}, {200, 7, 0x25040014, 1, {}}});
  ToolResult result = run({"save", "-p", "42", "-r", "checking"});
  ASSERT_EQ(result.status, 0) << result.err;
  // "hitchtrace-trace_yyyy-MM-dd-HHmmss.hitchtrace"
  const std::string prefix = "Saved hitchtrace output to file '";
  ASSERT_EQ(result.out.rfind(prefix, 0), 0u) << result.out;
  // The 3 characters cut from the end are the closing quote, the full stop and the newline.
  const std::string name = result.out.substr(prefix.size(), result.out.size() - prefix.size() - 3);
  EXPECT_EQ(result.out.substr(result.out.size() - 3), "'.\n");
  // Stops here on a wrong length, because the loop below indexes into the name.
  ASSERT_EQ(name.size(), std::string("hitchtrace-trace_2026-01-01-000000.hitchtrace").size()) << name;
  EXPECT_EQ(name.rfind("hitchtrace-trace_", 0), 0u);
  // The fixed prefix is 17 characters long, so the year is at 17-20, the month at 22-23, the day
  // at 25-26 and the time at 28-33. The gaps are the dashes.
  for (size_t i : {17u, 18u, 19u, 20u, 22u, 23u, 25u, 26u, 28u, 29u, 30u, 31u, 32u, 33u}) {
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(name[i]))) << name;
  }
  EXPECT_EQ(name.substr(34), ".hitchtrace");
  const fs::path file = root() / name;
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The mask keeps the set-id and sticky bits in the comparison, so a stray one fails too.
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_gid, 80u);
  auto metadata = chunkJson(file, format::kTagMetadata);
  ASSERT_TRUE(metadata);
  EXPECT_EQ((*metadata)["HTQMetadata_Reason"], "checking");
  EXPECT_EQ((*metadata)["HTQMetadata_TargetPID"], 42);
  auto tags = chunkTags(file);
  // Without -n a save includes the symbols. The plist chunk is there as well, although this test
  // puts no plist in place.
  EXPECT_NE(std::find(tags.begin(), tags.end(), format::kTagSymbols), tags.end());
  EXPECT_NE(std::find(tags.begin(), tags.end(), format::kTagTesselPlists), tags.end());
}

// The old file is open to everyone and owned by another user; none of that may carry over to the
// new trace.
TEST_F(TraceCommands, SaveOverAnExistingFileResetsItsModeAndOwner) {
  REQUIRE_ROOT();
  writeFile(root() / "old.hitchtrace", "previous contents");
  ASSERT_EQ(chmod((root() / "old.hitchtrace").c_str(), 0777), 0);
  ASSERT_EQ(chown((root() / "old.hitchtrace").c_str(), 65534, 65534), 0);
  ToolResult result = run({"save", "old.hitchtrace"});
  ASSERT_EQ(result.status, 0) << result.err;
  struct stat st {};
  ASSERT_EQ(stat((root() / "old.hitchtrace").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_gid, 80u);
  EXPECT_FALSE(chunkTags(root() / "old.hitchtrace").empty());
}

TEST_F(TraceCommands, SaveDoesNotFollowALinkAtThePath) {
  REQUIRE_ROOT();
  writeFile(root() / "target", "keep me");
  fs::create_symlink(root() / "target", root() / "link.hitchtrace");
  ToolResult result = run({"save", "link.hitchtrace"});
  // Just the start of the message is compared, which leaves the system's reason open. What matters
  // is that the link's target keeps its contents.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.rfind(kTag + "unable to create file 'link.hitchtrace' to save hitchtrace "
                                    "data: ", 0),
            0u)
      << result.err;
  EXPECT_EQ(readFile(root() / "target"), "keep me");
}

// Nothing is written through what stands at the path: a FIFO or a folder
// there is refused and left as it was; a regular file is replaced by a new
// one, so a reader that has the old one open keeps reading its bytes.
TEST_F(TraceCommands, SaveRefusesATargetThatIsNotARegularFile) {
  REQUIRE_ROOT();
  recordEvents({{100, 7, 0x01020000, 0, {}}});
  struct Case {
    const char* what;
    // A failed assertion in here leaves only the lambda; the lstat check after the call is what
    // then stops the test.
    std::function<void(const fs::path&)> make;
    std::string reason;
  } cases[] = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, std::strerror(EISDIR)},
  };
  const fs::path target = root() / "t.hitchtrace";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make(target);
    // lstat looks at the object itself, so its type, mode and owner can be compared before and
    // after the refused save.
    struct stat before {};
    ASSERT_EQ(lstat(target.c_str(), &before), 0);
    ToolResult result = run({"save", "t.hitchtrace"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, kTag + "unable to create file 't.hitchtrace' to save hitchtrace data: " + c.reason + "\n");
    struct stat after {};
    ASSERT_EQ(lstat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    // The next case puts another kind of object at the same path.
    fs::remove(target);
    // Nothing of the save is left in the folder.
    for (const auto& entry : fs::directory_iterator(root())) {
      // The search is by substring, so a temporary file named after the target would be caught
      // too.
      EXPECT_EQ(entry.path().filename().string().find("t.hitchtrace"), std::string::npos) << entry.path();
    }
  }
  writeFile(target, "previous contents");
  // Opened before the save, this descriptor stays with the old file. Had the save truncated and
  // rewritten the file in place, the read below would return trace bytes instead of the old text.
  int reader = open(target.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ToolResult result = run({"save", "t.hitchtrace"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(chunkTags(target).empty());
  char bytes[64] = {};
  // The arguments are evaluated before the string is built, so pread has filled the array by the
  // time it is copied.
  EXPECT_EQ(std::string(bytes, size_t(pread(reader, bytes, sizeof bytes, 0))), "previous contents");
  close(reader);
}

// A plain save counts as background, so it fails in state 1. When -f and -b are both given, the
// message is the background one. State 3 stands for a value the tool does not know.
TEST_F(TraceCommands, SaveRefusesModesThatDoNotMatchTheTraceAndLeavesNoFile) {
  REQUIRE_ROOT();
  struct Case {
    int state;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {1, {"save", "t.hitchtrace"},
       kTag + "Tracing is not background, hitchtrace cannot save foreground tracing data\n"},
      {2, {"save", "-f", "t.hitchtrace"},
       kTag + "Tracing is not foreground, cannot save background data as foreground client\n"},
      {1, {"save", "-f", "-b", "t.hitchtrace"},
       kTag + "Tracing is not background, cannot save foreground data as background client\n"},
      {0, {"save", "t.hitchtrace"},
       kTag + "Tracing is off - cannot save trace data to hitchtrace file\n"},
      {3, {"save", "t.hitchtrace"}, kTag + "Could not determine tracing state\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    setTraceState(c.state);
    ToolResult result = run(c.args);
    // 22 is EINVAL. The state is looked at before anything is left at the path, so no file may
    // exist.
    EXPECT_EQ(result.status, 22);
    EXPECT_EQ(result.err, c.err);
    EXPECT_FALSE(fs::exists(root() / "t.hitchtrace"));
  }
}

// Bad numbers get a one-line message, while bad combinations also print the usage. The pid
// 4294967297 is 2^32 + 1 and would become pid 1 if cut to 32 bits.
TEST_F(TraceCommands, SaveRefusesBadOptionsBeforeCreatingTheFile) {
  REQUIRE_ROOT();
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"save", "-l", "0", "t.hitchtrace"}, "Bad for-last-seconds: 0\n"},
      {{"save", "-l", "5s", "t.hitchtrace"}, "Bad for-last-seconds: 5s\n"},
      {{"save", "-l", "-5", "t.hitchtrace"}, "Bad for-last-seconds: -5\n"},
      {{"save", "-p", "12x", "t.hitchtrace"}, "Bad pid: 12x\n"},
      {{"save", "-p", "4294967297", "t.hitchtrace"}, "Bad pid: 4294967297\n"},
      {{"save", "t.hitchtrace", "u.hitchtrace"},
       kTag + "Please specify a hitchtrace file\n" + usageText()},
      {{"save", "-n", "-d", "t.hitchtrace"},
       kTag + "Cannot specify use of debugbundleForUUID for symbolication together with "
              "no-symbolication flag\n" + usageText()},
      {{"save", "-x", "t.hitchtrace"}, "hitchtrace CLI: invalid option -- 'x'\n" + usageText()},
  };
  for (const Case& c : cases) {
    // Each row has at least three arguments, which this label relies on.
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    ToolResult result = run(c.args);
    // 64 is the conventional exit status for a usage error.
    EXPECT_EQ(result.status, 64);
    EXPECT_EQ(result.err, c.err);
    EXPECT_FALSE(fs::exists(root() / "t.hitchtrace"));
  }
}

TEST_F(TraceCommands, SaveOptionsShapeTheFile) {
  REQUIRE_ROOT();
  // Read from the same clock that the tool compares with, so the second event counts as recent
  // however long the machine has been up.
  const uint64_t now = platform::clock::absoluteTicks();
  // Tick 1 is just after boot and the other event is now, so the limit of 3600 seconds separates
  // them.
  recordEvents({{1, 7, 0x01020000, 0, {}}, {now, 7, 0x01020000, 0, {}}});
  writeFile(at("/var/log/lumaro/syslog.json"),
            json::array({{{"time", now}, {"message", "secret"}}}).dump());
  ToolResult result = run({"save", "-l", "3600", "-p", "-1", "-o", "-S", "-c", "5", "t.hitchtrace"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The old -c option, value included, is still accepted with this message, which has no newline
  // at its end, and the save goes on.
  EXPECT_EQ(result.err, kTag + "-c --continue-tracing is no longer supported");
  const fs::path file = root() / "t.hitchtrace";
  int err = 0;
  auto trace = TraceFile::open(file, TraceFile::Mode::kRead, err);
  ASSERT_TRUE(trace);
  size_t events = 0;
  for (const Chunk& chunk : trace->chunks()) {
    if (chunk.tag == format::kTagEvents64)
      events = decodeEvents(chunk.tag, trace->data(chunk))->size();
  }
  // Only the event of the last hour is kept (unless the machine booted less
  // than an hour ago, when both are).
  if (now > 3600ull * 24'000'000) {
    EXPECT_EQ(events, 1u);
  }
  // A pid of -1 means no target, so the key is left out instead of being stored as -1.
  EXPECT_FALSE(chunkJson(file, format::kTagMetadata)->contains("HTQMetadata_TargetPID"));
  EXPECT_EQ((*chunkJson(file, format::kTagSysLog))[0]["message"], "<private>");

  // A reason that is not UTF-8 is kept with replacement characters.
  ToolResult binary = run({"save", "-r", "bad \xff reason", "u.hitchtrace"});
  ASSERT_EQ(binary.status, 0) << binary.err;
  // The single invalid byte 0xff becomes U+FFFD, three bytes in UTF-8. The replacement is needed
  // because the JSON library by default throws when asked to write invalid UTF-8.
  EXPECT_EQ((*chunkJson(root() / "u.hitchtrace", format::kTagMetadata))["HTQMetadata_Reason"],
            "bad \xef\xbf\xbd reason");
}

TEST_F(TraceCommands, ForegroundAndBackgroundSavesCheckInAndName) {
  REQUIRE_ROOT();
  // -f needs the foreground state; the fixture starts in background.
  setTraceState(1);
  ToolResult foreground = run({"save", "-f", "f.hitchtrace"});
  ASSERT_EQ(foreground.status, 0) << foreground.err;
  EXPECT_EQ(foreground.out, "Saved foreground trace output to file 'f.hitchtrace'.\n");
  EXPECT_EQ((*chunkJson(root() / "f.hitchtrace", format::kTagMetadata))
                ["HTQMetadata_RequestingProcess"], "hitchtrace");

  setTraceState(2);
  ToolResult background = run({"save", "-b", "b.hitchtrace"});
  ASSERT_EQ(background.status, 0) << background.err;
  EXPECT_EQ(background.out, "Saved background trace output to file 'b.hitchtrace'.\n");
  // This file is how the check-in with the kernel shows up in the made-up root.
  EXPECT_EQ(readFile(at("/var/run/kerntrace/kerntrace.init_background")), "1\n");

  // A check-in that the kernel refuses ends the save and removes the file.
  fs::remove(at("/var/run/kerntrace/kerntrace.init_background"));
  // A folder at the temporary name makes the check-in's write fail with "Is a directory". This
  // works even for root, where taking away permissions would not.
  fs::create_directories(at("/var/run/kerntrace/kerntrace.init_background.tmp"));
  ToolResult refused = run({"save", "-b", "r.hitchtrace"});
  EXPECT_EQ(refused.status, 255);
  EXPECT_EQ(refused.err, kTag + "Unable to check in as background tool due to 'Is a directory' [-1]\n" +
                             kTag + "Could not save hitchtrace background trace output\n");
  // The failure comes after the save has begun, so the file has to be cleaned up, not just left
  // uncreated.
  EXPECT_FALSE(fs::exists(root() / "r.hitchtrace"));
}

TEST_F(TraceCommands, FailedDumpRemovesTheFileUnlessKept) {
  REQUIRE_ROOT();
  // The modes and options are fine here, so the save gets as far as dumping the buffer before it
  // fails.
  writeFile(at("/var/run/kerntrace/buffer"), std::string(10, 'x'));  // not whole records
  ToolResult removed = run({"save", "t.hitchtrace"});
  EXPECT_EQ(removed.status, 1);
  EXPECT_EQ(removed.err, kTag + "unable to save hitchtrace data to file 't.hitchtrace' (see "
                                "syslogs from hitchtraced for details).\n");
  EXPECT_FALSE(fs::exists(root() / "t.hitchtrace"));
  // -k keeps what was written, but the command still reports failure.
  ToolResult kept = run({"save", "-k", "t.hitchtrace"});
  EXPECT_EQ(kept.status, 1);
  EXPECT_TRUE(fs::exists(root() / "t.hitchtrace"));
}

TEST_F(TraceCommands, AugmentGoesOnPastFailuresAndCountsThem) {
  REQUIRE_ROOT();
  const fs::path good = savedFile("good.hitchtrace");
  writeFile(root() / "bad.hitchtrace", "not a trace file");
  // Written after the save, so the plist can only reach the file through the augment.
  writeFile(at("/var/db/tessel/a.plist"), "{}");
  ToolResult result = run({"augment", "-s", "-a", "good.hitchtrace", "missing.hitchtrace",
                           "bad.hitchtrace"});
  // The status is the number of files that failed: one that does not exist and one that is no
  // trace.
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "Augmenting 3 hitchtrace files...\nSuccessfully augmented good.hitchtrace\n");
  EXPECT_EQ(result.err,
            kTag + "Unable to open missing.hitchtrace for augmenting - failed due to No such file "
                   "or directory\n" +
                kTag + "Failed to augment bad.hitchtrace (see syslogs for details)\n");
  auto symbols = chunkJson(good, format::kTagSymbols);
  ASSERT_TRUE(symbols);
  EXPECT_EQ((*symbols)["binaries"][0]["uuid"], kUuid);
  // The newest plist chunk is read, which is the one the augment appended after the one from the
  // save.
  EXPECT_EQ((*chunkJson(good, format::kTagTesselPlists))["a.plist"], "{}");
  EXPECT_EQ(readFile(root() / "bad.hitchtrace"), "not a trace file");
}

TEST_F(TraceCommands, AugmentWithLogsNeedsTheNamedArchive) {
  REQUIRE_ROOT();  // the fixture is saved, which needs root
  const fs::path good = savedFile("good.hitchtrace");
  // Time 100 equals the time of the saved event, so the entry falls within the trace.
  writeFile(root() / "archive/syslog.json", json::array({{{"time", 100}, {"message", "hi"}}}).dump());
  writeFile(root() / "archive/signposts.json", "[]");
  ToolResult ok = run({"augment", "-L", "archive", "good.hitchtrace"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  // A single file is named in the first line; several are counted instead.
  EXPECT_EQ(ok.out, "Augmenting good.hitchtrace\nSuccessfully augmented good.hitchtrace\n");
  EXPECT_EQ((*chunkJson(good, format::kTagSysLog))[0]["message"], "hi");
  ToolResult missing = run({"augment", "-L", "nowhere", "good.hitchtrace"});
  EXPECT_EQ(missing.status, 1);
}

// What the tool reads besides trace files, each replaced by a FIFO and by a
// link to /dev/zero: every command ends with an error, and the save leaves
// no file behind.
TEST_F(TraceCommands, FifosAndDevicesInPlaceOfInputFilesAreErrors) {
  REQUIRE_ROOT();
  const fs::path good = savedFile("good.hitchtrace");
  fs::create_directories(root() / "archive");
  // With the signposts in place, the log archive case can only fail on syslog.json.
  writeFile(root() / "archive/signposts.json", "[]");
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {"configuration", at("/var/db/hitchtraced/config.json"), {"info"}, 1},
      {"kernel buffer", at("/var/run/kerntrace/buffer"), {"save", "t.hitchtrace"}, 1},
      {"trace state", at("/var/run/kerntrace/kerntrace.state"), {"save", "t.hitchtrace"}, 22},
      {"process list", at("/var/run/kerntrace/processes.json"), {"save", "t.hitchtrace"}, 0},
      {"log archive", (root() / "archive/syslog.json").string(), {"augment", "-L", "archive", "good.hitchtrace"}, 1},
  };
  // Taken once up front: info and the failed augment must leave these bytes alone in every round.
  const std::string goodBytes = readFile(good);
  for (const Case& c : cases) {
    for (bool fifo : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (fifo ? " as a FIFO" : " as a link to /dev/zero"));
      const fs::path saved = fs::path(c.file).concat(".saved");
      std::error_code ec;
      fs::create_directories(fs::path(c.file).parent_path());
      // Some of these inputs do not exist at first, so a failed rename is accepted here.
      fs::rename(c.file, saved, ec);
      if (fifo) {
        ASSERT_EQ(mkfifo(c.file.c_str(), 0600), 0);
      } else {
        fs::create_symlink("/dev/zero", c.file);
      }
      ToolResult result = run(c.args);
      EXPECT_EQ(result.status, c.status) << result.err;
      if (c.args[0] == "save") {
        // The process list is the row that expects success: the save goes on without it, and its
        // file stays. The other saves must leave none.
        EXPECT_EQ(fs::exists(root() / "t.hitchtrace"), c.status == 0);
        fs::remove(root() / "t.hitchtrace", ec);
      } else {
        EXPECT_EQ(readFile(good), goodBytes);
      }
      // This removes the FIFO or the link itself, not the device it points to. The real input then
      // goes back, so that the next round changes just one thing.
      fs::remove(c.file);
      if (fs::exists(saved)) fs::rename(saved, c.file);
    }
  }
}

// An append that runs out of room is cut back: the file stays the readable
// trace it was, also once there is room again.
TEST_F(TraceCommands, AFailedAugmentLeavesTheFileAsItWas) {
  REQUIRE_ROOT();
  const fs::path small = root() / "small";
  fs::create_directories(small);
  // A small file system of its own lets the test run out of space on purpose without touching the
  // real disk. Containers often forbid mounting, hence the skip.
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  // Unmounts on each way out of the test, a failed assertion included, and before TearDown deletes
  // the folder tree. The detach flag makes it work even if something still uses the mount.
  struct Unmount {
    fs::path path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{small};
  const fs::path good = savedFile("small/good.hitchtrace");
  const std::string before = readFile(good);
  ASSERT_FALSE(before.empty());
  // Fill the rest of the tmpfs.
  {
    int fd = open((small / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::string block(4096, 'f');
    // Writes until the file system takes no more, so the append below starts with practically no
    // room.
    while (write(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
  }
  // Two megabytes of log entries within the trace's time span.
  json entries = json::array();
  // Each entry is about 115 bytes as JSON, so 20000 of them come to over twice the size of the
  // whole tmpfs.
  for (int i = 0; i < 20000; ++i) entries.push_back({{"time", 100}, {"message", std::string(90, 'm')}});
  // The archive lies outside the small mount; otherwise writing the input would already fail.
  writeFile(root() / "archive/syslog.json", entries.dump());
  writeFile(root() / "archive/signposts.json", "[]");
  ToolResult full = run({"augment", "-L", "archive", "small/good.hitchtrace"});
  EXPECT_EQ(full.status, 1) << full.err;
  EXPECT_EQ(readFile(good), before);
  // Making room shows that the file does not merely look intact because a later write was held
  // back.
  fs::remove(small / "filler");
  int err = 0;
  EXPECT_NE(TraceFile::open(good, TraceFile::Mode::kRead, err), nullptr) << std::strerror(err);
  ToolResult stat = run({"stat", "small/good.hitchtrace"});
  EXPECT_EQ(stat.err.find("damaged"), std::string::npos) << stat.err;
}

// A kill in the middle of an augment or a symbolicate, made certain by a
// shim that stops the tool halfway through writing its first chunk, leaves
// the file as it was: the same bytes, read by "stat" as a whole trace,
// nothing left beside it.
TEST_F(TraceCommands, AKillDuringAnAppendLeavesTheFileAsItWas) {
  REQUIRE_ROOT();
  writeFile(at("/var/db/tessel/a.plist"), "{}");
  const std::vector<std::vector<std::string>> commands = {{"augment", "-s", "-a", "good.hitchtrace"},
                                                          {"symbolicate", "good.hitchtrace"}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    // The previous round ended with a completed command, so each command starts from a newly saved
    // file without symbols.
    fs::remove(root() / "good.hitchtrace");
    const fs::path good = savedFile("good.hitchtrace");
    const std::string before = readFile(good);
    const fs::path marker = root() / ".stalled";
    std::string sanitizer = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    const std::string savedSanitizer = sanitizer;
    // Under AddressSanitizer a preloaded library comes before its runtime, which it refuses at
    // startup unless this check is off. Options already set are kept, joined with a colon.
    sanitizer += std::string(sanitizer.empty() ? "" : ":") + "verify_asan_link_order=0";
    setenv("ASAN_OPTIONS", sanitizer.c_str(), 1);
    // run() forks, so the tool inherits these variables. They are set before the thread starts and
    // removed after it ends, so the environment does not change while the thread uses it.
    setenv("LD_PRELOAD", HITCHTRACE_STALL_SHIM, 1);
    setenv("HITCHTRACE_TEST_STALL_MARKER", marker.c_str(), 1);
    ToolResult killed;
    // run() waits until the tool ends, and the stalled tool ends only when killed, so it needs a
    // thread of its own.
    std::thread tool([&] { killed = run(command); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The wait of 60 seconds is shorter than the 120-second timer that run() gives the tool, so a
    // slow start is not mistaken for a stall that was cut short.
    while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const bool stalled = fs::exists(marker);
    // The shim renames the marker into place once the pid is written, so an existing marker can be
    // read at once.
    if (stalled) kill(std::stoi(readFile(marker)), SIGKILL);
    // The result may be read only after the join. It returns even if no stall was seen, because
    // the tool then ends by itself or by its timer.
    tool.join();
    fs::remove(marker);
    // The shim must be off again before the next run: the save in the next round writes whole
    // chunks too and would stall.
    unsetenv("HITCHTRACE_TEST_STALL_MARKER");
    unsetenv("LD_PRELOAD");
    if (savedSanitizer.empty()) {
      unsetenv("ASAN_OPTIONS");
    } else {
      setenv("ASAN_OPTIONS", savedSanitizer.c_str(), 1);
    }
    // Checked only now, after the thread is joined and the environment restored, because a failure
    // leaves the test here.
    ASSERT_TRUE(stalled) << "the tool never began to append: " << killed.err;
    EXPECT_EQ(killed.status, 128 + SIGKILL);
    EXPECT_EQ(readFile(good), before);
    ToolResult stat = run({"stat", "good.hitchtrace"});
    EXPECT_EQ(stat.status, 0) << stat.err;
    // A reader that meets a half-written chunk says "reading stopped at byte ..."; that text must
    // not appear.
    EXPECT_EQ(stat.err.find("stopped"), std::string::npos) << stat.err;
    for (const auto& entry : fs::directory_iterator(root())) {
      const std::string name = entry.path().filename().string();
      // Apart from the trace itself, no name may contain its name, which rules out a leftover
      // temporary copy.
      EXPECT_TRUE(name == "good.hitchtrace" || name.find("good.hitchtrace") == std::string::npos) << name;
    }
    // Run again to the end, the chunks are stored.
    ToolResult done = run(command);
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_TRUE(chunkJson(good, format::kTagSymbols));
    if (command[0] == "augment") {
      EXPECT_EQ((*chunkJson(good, format::kTagTesselPlists))["a.plist"], "{}");
    }
  }
}

// An exit status keeps only 8 bits, so 256 failures passed straight through would read as 0. The
// count is capped at 255.
TEST_F(TraceCommands, AugmentStatusNeverWrapsToSuccess) {
  std::vector<std::string> args = {"augment", "-s"};
  for (int i = 0; i < 256; ++i) args.push_back("missing-" + std::to_string(i));
  ToolResult result = run(args);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.out, "Augmenting 256 hitchtrace files...\n");
}

// A file with nothing but events lacks the thread map and the stack snapshots, so there is nothing
// to symbolicate against. Both command names behave the same, down to the message.
TEST_F(TraceCommands, SymbolicateRefusesIncompleteFiles) {
  REQUIRE_ROOT();
  TraceWriter writer;
  writer.addChunk(format::kTagEvents64, encodeEvents({{1, 1, 0x01000000, 0, {}}}, true));
  writeFile(root() / "partial.hitchtrace", writer.bytes());
  for (const char* command : {"symbolicate", "post-process"}) {
    SCOPED_TRACE(command);
    ToolResult result = run({command, "partial.hitchtrace"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
              "hitchtrace threadmap chunk:        absent\n"
              "hitchtrace stacksnap chunk:        absent\n"
              "hitchtrace dscsym chunk:           absent\n");
    EXPECT_EQ(result.err,
              kTag + "could not symbolicate incomplete hitchtrace file 'partial.hitchtrace'.\n");
  }
  ToolResult missing = run({"symbolicate", "missing.hitchtrace"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, kTag + "Unable to open the hitchtrace file due to No such file or directory\n" +
                             kTag + "could not symbolicate incomplete hitchtrace file "
                                    "'missing.hitchtrace'.\n");
  // The list of absent chunks is printed only for a file that could be read.
  EXPECT_EQ(missing.out, "");
  const std::string& bytes = writer.bytes();
  // The events chunk starts right after the 16-byte file header and claims 64 bytes, of which the
  // last 8 are now gone.
  writeFile(root() / "cut.hitchtrace", bytes.substr(0, bytes.size() - 8));
  ToolResult cut = run({"symbolicate", "cut.hitchtrace"});
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.err, kTag + "Unable to read the hitchtrace file: the file is damaged (a chunk of "
                            "64 bytes runs past the end of the file); reading stopped at byte 16\n" +
                         kTag + "could not symbolicate incomplete hitchtrace file 'cut.hitchtrace'.\n");
  EXPECT_EQ(run({"symbolicate", "-x", "partial.hitchtrace"}).status, 64);
  EXPECT_EQ(run({"symbolicate"}).status, 64);
}

// An absent dscsym chunk is mentioned but does not stop the work, unlike the other two. The second
// file name is passed over.
TEST_F(TraceCommands, SymbolicateAddsSymbolsToACompleteFile) {
  REQUIRE_ROOT();
  const fs::path file = savedFile("t.hitchtrace");
  ToolResult result = run({"symbolicate", "t.hitchtrace", "ignored"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "hitchtrace dscsym chunk:           absent\n"
                        "Symbolicated hitchtrace file 't.hitchtrace'.\n");
  EXPECT_EQ((*chunkJson(file, format::kTagSymbols))["binaries"][0]["name"], "Mail");
  // A second run finds the symbols there already.
  EXPECT_EQ(run({"symbolicate", "t.hitchtrace"}).status, 0);
}

// Goes through three setups in turn: no lookup tool, which is an error; the tool without settings,
// which is a general warning; and settings with just one hostname, which is a narrower warning.
TEST_F(TraceCommands, SymbolicateWithTheLookupToolChecksItsSettings) {
  REQUIRE_ROOT();
  savedFile("t.hitchtrace");
  ToolResult noTool = run({"symbolicate", "-d", "t.hitchtrace"});
  EXPECT_EQ(noTool.status, 255);
  EXPECT_EQ(noTool.err, kTag + "No debugbundleForUUID binary present\n");

  // Created without execute permission, and that is enough: the check is for the file's presence.
  writeFile(at("/usr/local/bin/debugbundleForUUID"), "#!/bin/sh\n");
  const std::string absent = "hitchtrace dscsym chunk:           absent\n";
  const std::string done = "Symbolicated hitchtrace file 't.hitchtrace'.\n";
  ToolResult noDefaults = run({"symbolicate", "--debugbundleForUUID", "t.hitchtrace"});
  EXPECT_EQ(noDefaults.status, 0) << noDefaults.err;
  EXPECT_EQ(noDefaults.out, absent +
                                "WARNING: Please specify debugbundleForUUID defaults before "
                                "symbolicating hitchtrace files - symbolication may be incomplete\n" +
                                done);
  // Each run symbolicates the same file, so the absent-chunk line and the closing line stay the
  // same and just the warning between them changes.
  writeFile(at("/root/lumaro/preferences/debugbundleForUUID.plist"),
            json{{"ForgelineUuidDatabaseHostnames", "uuiddb.lumaro.internal"}}.dump());
  ToolResult partial = run({"symbolicate", "-d", "t.hitchtrace"});
  EXPECT_EQ(partial.out, absent +
                             "WARNING: Symbolication for Dunmere binaries might be incomplete due "
                             "to missing database hostname in defaults\n" +
                             done);
}

// An address from a non-leaf frame is a return address, one past the call, so the lookup uses the
// address minus 1. For 0x1100 that is 0x10ff, the last byte of "main"; for 0x1000 it is 0xfff,
// just before it, and no name is found.
TEST_F(TraceCommands, TestSymbolicateLooksUpTheCallSite) {
  struct Case {
    std::string address;
    std::string leaf;
    std::string line;
    std::string name;
  } cases[] = {
      {"0x1000", "1", "Symbolicating leaf address 0x1000...\n", "main"},
      {"0x1000", "0", "Symbolicating non-leaf address 0x1000...\n", "???"},  // looks up 0xfff
      {"4352", "0", "Symbolicating non-leaf address 0x1100...\n", "main"},  // 0x10ff
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address + " " + c.leaf);
    ToolResult result = run({"test-symbolicate", kUuid, "42", c.address, c.leaf, "0"});
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(result.out.rfind(c.line, 0), 0u) << result.out;
    // One line of plain text comes first; the rest of the output is the JSON reply.
    json reply = json::parse(result.out.substr(c.line.size()));
    EXPECT_EQ(reply["symbols"][0]["name"], c.name);
    EXPECT_EQ(reply["pid"], 42);
  }
  ToolResult unknown =
      run({"test-symbolicate", "00000000-0000-0000-0000-000000000000", "1", "1", "1", "0"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err,
            kTag + "symbol lookup failed: no binary with UUID 00000000-0000-0000-0000-000000000000\n");
}

TEST_F(TraceCommands, SymbolicateServerAnswersEachRequestLine) {
  // The requests arrive on stdin, one per line. A line that cannot be read gets a reply with an
  // error and the server carries on, ending with status 0 when the input ends.
  ToolResult result = run({"symbolicate-server"}, false,
                          std::string(kUuid) + " 42 0x1010\nnonsense\n");
  EXPECT_EQ(result.status, 0);
  std::istringstream lines(result.out);
  std::string first, second;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_EQ(json::parse(first)["symbols"][0]["name"], "main");
  EXPECT_TRUE(json::parse(second).contains("error"));
  EXPECT_EQ(run({"symbolicate-server", "extra"}).status, 64);
}

TEST_F(TraceCommands, RebootStopsTheDaemonAndShowsTheConfiguration) {
  REQUIRE_ROOT();
  // With no pid there is nothing to kill, and the configuration is still shown.
  ToolResult plain = run({"reboot"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out.rfind("hitchtraced relaunched with following configuration:\n\n\n"
                            "hitchtrace configuration:\n", 0), 0u);

  // A child that only sleeps plays the daemon. It leaves SIGTERM at its default action, so the
  // signal ends it.
  pid_t daemon = fork();
  if (daemon == 0) {
    for (;;) pause();
  }
  ToolResult killed = run({"reboot", std::to_string(daemon)});
  int status = 0;
  // The child belongs to the test, not to the tool, so it has to be collected here. Its status
  // then tells which signal ended it.
  waitpid(daemon, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(killed.status, 0) << killed.err;
  EXPECT_EQ(killed.out.rfind("\033[1;31mKilled\033[0m hitchtraced [" + std::to_string(daemon) +
                                 "]\nhitchtraced relaunched with following configuration:\n",
                             0), 0u) << killed.out;
  // These must be refused before any signal is sent: kill() takes 0 as the caller's own process
  // group and -1 as every process it may signal, and 4294967297 cut to 32 bits is pid 1.
  for (const char* pid : {"0", "-1", "4294967297", "abc"}) {
    SCOPED_TRACE(pid);
    EXPECT_EQ(run({"reboot", pid}).status, 64);
  }
}

}  // namespace
}  // namespace hitchtrace::testing
