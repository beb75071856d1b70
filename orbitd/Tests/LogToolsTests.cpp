// The command-line exercisers of the logs and the store, run as processes.

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orbitd/Tests/TempDirectory.h"
#include "orbitd/Tests/VendorLogTestSupport.h"

namespace {

using namespace vendorlogtest;

std::string tool(const char* name) {
  const char* bin = std::getenv("LUMARO_BIN_DIR");
  return std::string(bin != nullptr ? bin : ORBITD_TEST_BIN_DIR) + "/" + name;
}

TEST(LogToolsTest, VendorLogToolRotatesAndEveryFileDecodes) {
  for (const char* compression : {"lz4", "zlib", "lzma", "quvex", "none"}) {
    SCOPED_TRACE(compression);
    TempDirectory directory;
    std::string output;
    ASSERT_TRUE(run(tool("orbitd_vendorlog_tool") + " --dir '" + (directory / "logs").string() +
                        "' --lines 3000 --line-bytes 120 --rotation-bytes 16384 --compression " + compression,
                    output));
    std::vector<std::string> all;
    for (const auto& file : logFiles(directory / "logs", "orbitd")) {
      std::string content;
      ASSERT_TRUE(decode(file, content)) << file;
      for (auto& line : lines(content)) all.push_back(std::move(line));
    }
    ASSERT_EQ(all.size(), 3000u);
    for (size_t i = 0; i < all.size(); ++i) {
      ASSERT_EQ(all[i].rfind("line," + std::to_string(i) + ",", 0), 0u) << all[i];
      ASSERT_EQ(all[i].size(), 120u);
    }
  }
}

TEST(LogToolsTest, NvStoreToolKeepsPermanentItemsAcrossRuns) {
  TempDirectory directory;
  const std::string file = quoted((directory / "nv.bin").string()) + " ";
  std::string output;
  ASSERT_TRUE(run(tool("orbitd_nvstore_tool") + " " + file + "store 1 hello store-session 2 gone flush recall 2", output));
  EXPECT_EQ(output, "gone\n");
  ASSERT_TRUE(run(tool("orbitd_nvstore_tool") + " " + file + "recall 1 recall 2 clear 1 recall 1", output));
  EXPECT_EQ(output, "hello\n\n\n");
  EXPECT_TRUE(std::filesystem::exists(directory / "nv.bin.bak"));
}

TEST(LogToolsTest, ProtocolLogToolWritesOneFilePerSession) {
  TempDirectory directory;
  std::string output;
  ASSERT_TRUE(run(tool("orbitd_protolog_tool") + " --dir '" + (directory / "proto").string() +
                      "' --records 20 --sessions 3 --compression none",
                  output));
  const auto files = logFiles(directory / "proto", "proto");
  ASSERT_EQ(files.size(), 3u);
  for (const auto& file : files) {
    EXPECT_EQ(file.extension(), ".bin");
    const std::string content = readFile(file);
    // START request, its response, 20 indications, STOP and its response.
    size_t frames = 0;
    for (size_t at = content.find("\x7E\x7D\x01"); at != std::string::npos; at = content.find("\x7E\x7D\x01", at + 1)) {
      ++frames;
    }
    EXPECT_EQ(frames, 24u) << file;
  }
}

// Under LUMARO_ROOT, as every README runs it, --dir is still the directory
// the user named, relative or absolute; nothing lands under the root.
TEST(LogToolsTest, ProtocolLogToolWritesIntoDirUnderLumaroRoot) {
  TempDirectory root, work;
  struct Case {
    const char* name;
    std::string dir;       // as given
    std::filesystem::path where;  // where the files must be
  };
  const std::vector<Case> cases = {
      {"relative", "proto", work / "proto"},
      {"absolute", (work / "absolute").string(), work / "absolute"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string output;
    ASSERT_TRUE(run("cd " + quoted(work.path().string()) + " && LUMARO_ROOT=" + quoted(root.path().string()) + " " +
                        tool("orbitd_protolog_tool") + " --dir " + quoted(c.dir) +
                        " --records 2 --sessions 1 --compression none",
                    output))
        << output;
    const auto files = logFiles(c.where, "proto");
    EXPECT_EQ(files.size(), 1u);
    for (const auto& file : files) EXPECT_NE(output.find(file.filename().string()), std::string::npos) << output;
    EXPECT_EQ(snapshot(root.path()).size(), 1u);  // the root alone
  }
}

// A flush into a folder that does not exist fails with the reason and a
// non-zero status; nothing is written.
TEST(LogToolsTest, NvStoreToolReportsAFailedFlush) {
  TempDirectory directory;
  const std::string file = (directory / "missing" / "nv.bin").string();
  std::string output;
  EXPECT_FALSE(run(tool("orbitd_nvstore_tool") + " " + quoted(file) + " store 1 x flush 2>&1", output));
  EXPECT_NE(output.find("NvStore,Failed to open temp file," + file + ".tmp,No such file or directory"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find(file + " was not written"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(directory / "missing"));
}

// Recalling reads: a missing file stays missing, an existing one and its
// backup keep their bytes.
TEST(LogToolsTest, NvStoreToolRecallCreatesAndChangesNothing) {
  TempDirectory directory;
  const std::string file = (directory / "nv.bin").string();
  std::string output;
  // No store there: said, not taken for an empty item.
  EXPECT_FALSE(run(tool("orbitd_nvstore_tool") + " " + quoted(file) + " recall 1 2>/dev/null", output));
  EXPECT_EQ(output, "");
  EXPECT_EQ(snapshot(directory.path()).size(), 1u);  // the directory alone

  ASSERT_TRUE(run(tool("orbitd_nvstore_tool") + " " + quoted(file) + " store 1 kept flush", output));
  ASSERT_TRUE(run(tool("orbitd_nvstore_tool") + " " + quoted(file) + " store 1 newer flush", output));
  const auto before = snapshot(directory.path());
  ASSERT_EQ(before.size(), 3u);  // the directory, the file and its backup
  ASSERT_TRUE(run(tool("orbitd_nvstore_tool") + " " + quoted(file) + " recall 1 recall 2", output));
  EXPECT_EQ(output, "newer\n\n");
  EXPECT_EQ(snapshot(directory.path()), before);
}

// The exit status of `command` (a shell command line), with standard
// output in `out` and standard error in `err`; the error output goes through
// a file beside `directory`'s content and is removed.
int runCommand(const TempDirectory& directory, const std::string& command, std::string& out, std::string& err) {
  const std::string errFile = (directory / "tool.err").string();
  out.clear();
  FILE* pipe = ::popen(("(" + command + ") 2>" + quoted(errFile)).c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = ::pclose(pipe);
  std::ifstream in(errFile);
  err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::filesystem::remove(errFile);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The store tool's exit status for `arguments`.
int runNvStoreTool(const TempDirectory& directory, const std::string& arguments, std::string& out, std::string& err) {
  return runCommand(directory, tool("orbitd_nvstore_tool") + " " + arguments, out, err);
}

// Each way the store tool cannot do what it was asked ends non-zero with
// the reason, and touches nothing that is not a store file.
TEST(LogToolsTest, NvStoreToolRefusesWhatIsNoStoreWithTheReason) {
  TempDirectory directory;
  namespace fs = std::filesystem;
  const fs::path store = directory / "store.bin";
  std::string out;
  std::string err;
  ASSERT_EQ(runNvStoreTool(directory, quoted(store.string()) + " store 1 kept", out, err), 0) << err;
  const fs::path folder = directory / "somedir";
  fs::create_directories(folder);
  directory.write("somedir/mine.txt", "the user's");
  const fs::path fifo = directory / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path link = directory / "link";
  fs::create_symlink(store, link);
  struct Case {
    const char* what;
    std::string arguments;
    int status;
    std::string reason;
  };
  const std::vector<Case> cases{
      {"a store written over a directory", quoted(folder.string()) + " store 1 x", 1, "was not written"},
      {"an empty FILE", "'' store 1 x", 64, "FILE is empty"},
      {"an option", "--bogus store 1 x", 64, "unknown option --bogus"},
      {"recall from a missing file", quoted((directory / "missing.bin").string()) + " recall 1", 1,
       "No such file or directory"},
      {"recall from a directory", quoted(folder.string()) + " recall 1", 1, "a directory"},
      {"recall from a FIFO", quoted(fifo.string()) + " recall 1", 1, "a FIFO"},
      {"recall through a link", quoted(link.string()) + " recall 1", 1, "a symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = snapshot(directory.path());
    EXPECT_EQ(runNvStoreTool(directory, c.arguments, out, err), c.status) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_EQ(out, "");
    // Nothing moved, made or left behind: the user's folder keeps its name
    // and content.
    EXPECT_EQ(snapshot(directory.path()), before);
  }
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder)));
  EXPECT_TRUE(fs::exists(folder / "mine.txt"));
  // A real store still answers, an empty item with an empty line.
  EXPECT_EQ(runNvStoreTool(directory, quoted(store.string()) + " recall 1 recall 2", out, err), 0) << err;
  EXPECT_EQ(out, "kept\n\n");
}

// The log tools take whole numbers in their stated ranges only, say what
// was wrong, and end non-zero with the reason when their folder cannot be
// listed, written or resolved, leaving no scratch folder behind.
TEST(LogToolsTest, LogToolsRefuseWhatTheyCannotDoWithTheReason) {
  TempDirectory directory;
  namespace fs = std::filesystem;
  const std::string vendor = tool("orbitd_vendorlog_tool");
  const std::string proto = tool("orbitd_protolog_tool");
  const fs::path scratch = directory / "tmp";
  fs::create_directories(scratch);
  const std::string file = directory.write("a-file", "x").string();
  fs::create_directories(directory / "real");
  fs::create_symlink(directory / "real", directory / "link");
  const fs::path gone = directory / "gone";
  struct Case {
    const char* what;
    std::string command;
    int status;
    std::string reason;
  };
  const std::string dir = " --dir " + quoted((directory / "logs").string());
  const std::vector<Case> cases{
      {"vendor: --lines of 10^20", vendor + dir + " --lines 100000000000000000000", 64, "--lines takes"},
      {"vendor: --line-bytes of 10^20", vendor + dir + " --lines 1 --line-bytes 100000000000000000000", 64,
       "--line-bytes takes"},
      {"vendor: --max-files past int", vendor + dir + " --lines 1 --max-files 4294967297", 64, "--max-files takes"},
      {"vendor: --lines not a number", vendor + dir + " --lines 1x", 64, "--lines takes"},
      {"vendor: an unknown option", vendor + dir + " --lines 1 --bogus 1", 64, "unknown option --bogus"},
      {"vendor: no --lines", vendor + dir, 64, "--lines is required"},
      {"vendor: --dir a file", vendor + " --dir " + quoted(file) + " --lines 5", 1, "cannot list"},
      {"vendor: --dir a link", vendor + " --dir " + quoted((directory / "link").string()) + " --lines 5", 1,
       "nothing was written into"},
      {"proto: --records of 10^20", proto + dir + " --records 100000000000000000000", 64, "--records takes"},
      {"proto: --sessions past int", proto + dir + " --records 1 --sessions 4294967297", 64, "--sessions takes"},
      {"proto: an unknown option", proto + dir + " --records 1 --bogus 1", 64, "unknown option --bogus"},
      {"proto: a value missing", proto + dir + " --records", 64, "--records takes a value"},
      {"proto: --dir a file", proto + " --dir " + quoted(file) + " --records 5", 1, "nothing was written into"},
      {"proto: --dir a link", proto + " --dir " + quoted((directory / "link").string()) + " --records 5", 1,
       "nothing was written into"},
      {"proto: --dir a link, relative", "cd " + quoted(directory.path().string()) + " && " + proto +
       " --dir link --records 5", 1, "nothing was written into"},
      {"proto: a working folder that is gone",
       "mkdir " + quoted(gone.string()) + " && cd " + quoted(gone.string()) + " && rmdir " + quoted(gone.string()) +
           " && " + proto + " --dir logs --records 5",
       1, "cannot resolve logs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    std::string err;
    EXPECT_EQ(runCommand(directory, "export TMPDIR=" + quoted(scratch.string()) + "; " + c.command, out, err), c.status)
        << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(scratch)) << "a scratch folder was left";
    EXPECT_TRUE(fs::is_empty(directory / "real"));
    EXPECT_FALSE(fs::exists(directory / "logs"));
  }
}

}  // namespace
