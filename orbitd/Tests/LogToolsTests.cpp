// The command-line exercisers of the logs and the store, run as processes.

#include <cstdlib>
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
  ASSERT_TRUE(run(tool("orbitd_nvstore_tool") + " " + quoted(file) + " recall 1", output));
  EXPECT_EQ(output, "\n");
  EXPECT_EQ(snapshot(directory.path()).size(), 1u);  // the directory alone

  ASSERT_TRUE(run(tool("orbitd_nvstore_tool") + " " + quoted(file) + " store 1 kept flush", output));
  ASSERT_TRUE(run(tool("orbitd_nvstore_tool") + " " + quoted(file) + " store 1 newer flush", output));
  const auto before = snapshot(directory.path());
  ASSERT_EQ(before.size(), 3u);  // the directory, the file and its backup
  ASSERT_TRUE(run(tool("orbitd_nvstore_tool") + " " + quoted(file) + " recall 1 recall 2", output));
  EXPECT_EQ(output, "newer\n\n");
  EXPECT_EQ(snapshot(directory.path()), before);
}

}  // namespace
