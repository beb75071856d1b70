#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "orbitd/Sources/Daemon/OrbitdCompressionUtil.h"
#include "orbitd/Sources/Daemon/OrbitdUtil.h"
#include "orbitd/Tests/TempDirectory.h"
#include "platform/log/Log.h"
#include "platform/system/DiagnosticReport.h"

namespace {

using namespace orbitd::util;

std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

TEST(ReadFileIntoVector, ReadsTheWholeFile) {
  TempDirectory dir;
  std::string content(100000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  const auto file = dir.write("lto2.dat", content);
  std::vector<uint8_t> out = {1, 2, 3};
  ASSERT_TRUE(readFileIntoVector(file.c_str(), out));
  EXPECT_EQ(out, bytesOf(content));

  const auto empty = dir.write("empty", "");
  ASSERT_TRUE(readFileIntoVector(empty.c_str(), out));
  EXPECT_TRUE(out.empty());
}

TEST(ReadFileIntoVector, FailureLeavesTheOutput) {
  TempDirectory dir;
  platform::log::Capture capture;
  std::vector<uint8_t> out = {9, 9};
  const auto missing = dir / "missing";
  EXPECT_FALSE(readFileIntoVector(missing.c_str(), out));
  EXPECT_TRUE(capture.contains("readFileIntoVector,failed to open " + missing.string()));
  // A directory opens but cannot be read as a file.
  EXPECT_FALSE(readFileIntoVector(dir.path().c_str(), out));
  EXPECT_FALSE(readFileIntoVector(nullptr, out));
  EXPECT_EQ(out, (std::vector<uint8_t>{9, 9}));
}

TEST(ReadFileIntoVector, FileOverTheLimitIsNotRead) {
  TempDirectory dir;
  const auto file = dir.write("copy", std::string(1001, 'e'));
  std::vector<uint8_t> out = {9};
  EXPECT_FALSE(readFileIntoVector(file.c_str(), out, 1000));
  EXPECT_EQ(out, (std::vector<uint8_t>{9}));
  ASSERT_TRUE(readFileIntoVector(file.c_str(), out, 1001));
  EXPECT_EQ(out.size(), 1001u);
}

TEST(WriteVectorToClassDFile, ReplacesTheTargetThroughTheTemporary) {
  TempDirectory dir;
  const auto target = dir.write("lto2.dat", "old content");
  platform::log::Capture capture;
  ASSERT_TRUE(writeVectorToClassDFileWithRename(bytesOf("new content"), target.string()));
  EXPECT_EQ(slurp(target), "new content");
  EXPECT_FALSE(std::filesystem::exists(target.string() + ".tmp"));
  EXPECT_TRUE(capture.contains("writeVectorToClassDFileWithRename,success," + target.string()));

  ASSERT_TRUE(writeVectorToClassDFileWithRename({}, target.string()));
  EXPECT_EQ(slurp(target), "");
}

TEST(WriteVectorToClassDFile, TheCopyIsPrivateWhateverTheUmask) {
  TempDirectory dir;
  const auto target = dir.write("lto2.dat", "old content");
  ::chmod(target.c_str(), 0666);
  // A link planted at the temporary name is replaced, its target untouched.
  const auto elsewhere = dir.write("elsewhere", "keep");
  std::filesystem::create_symlink(elsewhere, target.string() + ".tmp");
  const mode_t previous = ::umask(0);
  const bool written = writeVectorToClassDFileWithRename(bytesOf("new content"), target.string());
  ::umask(previous);
  ASSERT_TRUE(written);
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(slurp(target), "new content");
  EXPECT_EQ(slurp(elsewhere), "keep");
}

TEST(WriteVectorToClassDFile, MissingDirectoryFailsAndCreatesNothing) {
  TempDirectory dir;
  platform::log::Capture capture;
  const auto target = dir / "absent" / "lto2.dat";
  EXPECT_FALSE(writeVectorToClassDFileWithRename(bytesOf("x"), target.string()));
  EXPECT_TRUE(capture.contains("#utilWriteVector,open failed," + std::to_string(ENOENT)));
  EXPECT_FALSE(std::filesystem::exists(dir / "absent"));
}

TEST(WriteVectorToClassDFile, FailedRenameLeavesTheTargetUntouched) {
  TempDirectory dir;
  // A directory in the target's place cannot be replaced by a file.
  const auto target = dir / "target";
  std::filesystem::create_directory(target);
  dir.write("target/keep", "kept");
  platform::log::Capture capture;
  EXPECT_FALSE(writeVectorToClassDFileWithRename(bytesOf("new"), target.string()));
  EXPECT_TRUE(capture.contains("writeVectorToClassDFileWithRename,renameFailed," + target.string() + ",err,"));
  EXPECT_EQ(slurp(target / "keep"), "kept");
}

TEST(ChangeFileToClassD, NullFileIsLoggedAndTheCallerGoesOn) {
  platform::log::Capture capture;
  changeFileToClassD(nullptr);
  EXPECT_TRUE(capture.contains("#utilFileClass,nullptr"));
  TempDirectory dir;
  FILE* file = std::fopen((dir / "f").c_str(), "wb+");
  ASSERT_NE(file, nullptr);
  capture.clear();
  changeFileToClassD(file);  // already readable at all times: nothing to change
  EXPECT_FALSE(capture.contains("#utilFileClass"));
  std::fclose(file);
}

// Shows private arguments in log lines while alive.
class PrivateData {
 public:
  PrivateData() : fWas(platform::log::privateDataEnabled()) { platform::log::setPrivateDataEnabled(true); }
  ~PrivateData() { platform::log::setPrivateDataEnabled(fWas); }

 private:
  bool fWas;
};

TEST(DiagnosticReport, WaitsForTheAnswerAndWritesTheSignature) {
  TempDirectory dir;
  PrivateData shown;
  platform::system::DiagnosticReporter reporter({dir.path(), 3600});
  platform::log::Capture capture;
  triggerDiagnosticReport({"Exception", "StopTimeout", "ctx", true}, reporter);
  EXPECT_TRUE(capture.contains("#gsdr,type,Exception,subtype,StopTimeout,context,ctx"));
  EXPECT_TRUE(capture.contains("#gsdr,accepted,"));  // the wait saw the answer
  EXPECT_TRUE(capture.contains("#gsdr,exit"));

  std::vector<std::filesystem::path> reports;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.is_regular_file()) reports.push_back(entry.path());
  }
  ASSERT_EQ(reports.size(), 1u);
  const auto json = nlohmann::json::parse(slurp(reports[0]));
  EXPECT_EQ(json["domain"], "OrbitdDaemon");
  EXPECT_EQ(json["type"], "Exception");
  EXPECT_EQ(json["subtype"], "StopTimeout");
  EXPECT_EQ(json["context"], "ctx");
  EXPECT_EQ(json["process"], "com.orvane.orbitd");

  // The same signature again within the interval is rejected by the service.
  capture.clear();
  triggerDiagnosticReport({"Exception", "StopTimeout", "ctx", true}, reporter);
  EXPECT_TRUE(capture.contains("#gsdr,rejected,reason,1"));
}

TEST(DiagnosticReport, RefusedRequestAndNoWait) {
  TempDirectory dir;
  platform::system::DiagnosticReporter reporter({dir.path(), 3600});
  platform::log::Capture capture;
  triggerDiagnosticReport({"", "", "", true}, reporter);  // no type: refused at once
  EXPECT_TRUE(capture.contains("#gsdr,return failure"));
  EXPECT_FALSE(capture.contains("#gsdr,wait timeout"));
  // Without the wait the caller returns at once; the handler may run later
  // (the reporter's destruction carries it out before the test ends).
  triggerDiagnosticReport({"Zyphlink", "duplicate_connection", "", false}, reporter);
  EXPECT_TRUE(capture.contains("#gsdr,exit"));
}

class Decompress : public testing::Test {
 protected:
  static std::string fixture(const char* name) {
    const char* source = std::getenv("LUMARO_SOURCE_DIR");
    return slurp(std::filesystem::path(source != nullptr ? source : ORBITD_TEST_SOURCE_DIR) / "orbitd/Tests/Fixtures" /
                 name);
  }
  // The text the assistance fixtures were made from (xz -9 and
  // xz --format=lzma -9).
  static std::string plainText() {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + " of the assistance fixture\n";
    return text;
  }
};

TEST_F(Decompress, BothContainersDecode) {
  for (const char* name : {"assistance.xz", "assistance.lzma"}) {
    SCOPED_TRACE(name);
    const std::string input = fixture(name);
    ASSERT_FALSE(input.empty());
    std::vector<uint8_t> output;
    platform::log::Capture capture;
    ASSERT_TRUE(CompressionUtil::decode(input, output, CompressionUtil::Algorithm::kLzma));
    EXPECT_EQ(output, bytesOf(plainText()));
    EXPECT_TRUE(capture.contains("#ee,#decompress,processed,status,1,"));
  }
}

TEST_F(Decompress, DamagedStreamsFailCleanly) {
  const std::string good = fixture("assistance.xz");
  ASSERT_GT(good.size(), 1000u);
  std::string corrupt = good;
  for (size_t i = 500; i < 520; ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
  std::string legacyHuge = fixture("assistance.lzma");
  ASSERT_GT(legacyHuge.size(), 13u);
  // A legacy header that asks for a 1.5 GiB dictionary.
  legacyHuge[1] = 0x00;
  legacyHuge[2] = 0x00;
  legacyHuge[3] = 0x00;
  legacyHuge[4] = 0x60;
  struct Case {
    const char* name;
    std::string input;
    const char* line = "#ee,#decompress,cstream_process error,";
  };
  const std::vector<Case> cases = {
      {"corrupt", corrupt},
      {"truncated", good.substr(0, good.size() / 2)},
      {"not compressed", "plain text, no container at all"},
      {"empty", ""},
      {"huge dictionary", legacyHuge, "#ee,#decompress,cstream_process error,6"},  // over the memory limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::log::Capture capture;
    std::vector<uint8_t> output;
    EXPECT_FALSE(CompressionUtil::decode(c.input, output, CompressionUtil::Algorithm::kLzma));
    EXPECT_TRUE(capture.contains(c.line));
  }
}

TEST_F(Decompress, OutputBeyondTheCapFails) {
  const std::string input = fixture("zeros-100MiB.xz");  // 100 MiB of zeros
  ASSERT_FALSE(input.empty());
  platform::log::Capture capture;
  std::vector<uint8_t> output;
  EXPECT_FALSE(CompressionUtil::decode(input, output, CompressionUtil::Algorithm::kLzma, 1u << 20));
  EXPECT_TRUE(capture.contains("#ee,#decompress,output over cap,1048576"));
  EXPECT_EQ(output.size(), 1u << 20);
}

TEST_F(Decompress, MoreThanThirtyTwoPassesFail) {
  const std::string input = fixture("zeros-100MiB.xz");
  platform::log::Capture capture;
  std::vector<uint8_t> output;
  EXPECT_FALSE(CompressionUtil::decode(input, output, CompressionUtil::Algorithm::kLzma, SIZE_MAX));
  EXPECT_TRUE(capture.contains("#ee,#decompress,loop counter failed sanity"));
  EXPECT_EQ(capture.count("#ee,#decompress,processed,status,0,"), 32u);
}

TEST_F(Decompress, UnknownAlgorithmFailsToOpen) {
  platform::log::Capture capture;
  std::vector<uint8_t> output;
  EXPECT_FALSE(CompressionUtil::decode("x", output, static_cast<CompressionUtil::Algorithm>(9)));
  EXPECT_TRUE(capture.contains("#ee,#decompress,cstream_init failed"));
}

}  // namespace
