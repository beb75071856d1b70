// The daemon's engine log and protocol log against the real process: what a
// session killed without warning leaves behind, read by the lz4 tool and an
// independent frame reader (python3's zlib for zlib files).

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "orbitd/Tests/DaemonHarness.h"
#include "orbitd/Tests/VendorLogTestSupport.h"

using nlohmann::json;
using namespace daemon_test;

namespace {

constexpr int32_t kTarnik = 1;
constexpr int kRateHz = 10;

std::filesystem::path logDirectory(const DaemonHarness& daemon) {
  return daemon.root() / "var/user/Library/Logs/orbitd";
}

// The highest epoch number among whole "gnsssim,epoch,<n>,line,<k>" lines.
int lastEpochLogged(const std::string& content) {
  int last = 0;
  for (const std::string& line : vendorlogtest::lines(content)) {
    int epoch = 0;
    int k = 0;
    if (std::sscanf(line.c_str(), "gnsssim,epoch,%d,line,%d", &epoch, &k) == 2 && epoch > last) last = epoch;
  }
  return last;
}

// Runs read_protocol_log.py, as the README does, on `files`: its standard
// output, with its standard error in `errors`.
std::string readProtocolLogs(const std::vector<std::filesystem::path>& files, const std::filesystem::path& scratch,
                             std::string& errors) {
  const char* sourceDir = std::getenv("LUMARO_SOURCE_DIR");
  const std::string source = sourceDir != nullptr ? sourceDir : ORBITD_TEST_SOURCE_DIR;
  const std::string protos = source + "/orbitd/Sources/Protobuf";
  const auto generated = scratch / "python";
  std::string output;
  if (!std::filesystem::exists(generated / "VeskLogEntry_pb2.py")) {
    std::filesystem::create_directories(generated);
    EXPECT_TRUE(vendorlogtest::run("protoc -I '" + protos + "' --python_out='" + generated.string() + "' '" +
                                       protos + "'/*.proto",
                                   output));
  }
  std::string command = "/usr/bin/python3 '" + source + "/orbitd/Tests/read_protocol_log.py' '" + generated.string() + "'";
  for (const auto& file : files) command += " '" + file.string() + "'";
  const auto errorFile = scratch / "reader.err";
  vendorlogtest::run(command + " 2>'" + errorFile.string() + "'", output);
  std::ifstream in(errorFile);
  errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return output;
}

// The PVTM indications in one line of the reader's output; at most the one
// frame a kill cut short may be bad.
int pvtmFramesInLine(const std::string& line) {
  std::istringstream fields(line);
  std::string path;
  int good = 0;
  int bad = -1;
  fields >> path >> good >> bad;
  EXPECT_GE(bad, 0) << line;
  EXPECT_LE(bad, 1) << line;
  int pvtm = 0;
  for (std::string kind; fields >> kind;) pvtm += kind == "indication:PVTM" ? 1 : 0;
  return pvtm;
}

// The PVTM indications among the protocol log's frames in `content`, read
// by read_protocol_log.py.
int pvtmFramesIn(const std::string& content, const std::filesystem::path& scratch) {
  const auto plain = scratch / "decoded.bin";
  std::ofstream(plain, std::ios::binary) << content;
  std::string errors;
  return pvtmFramesInLine(readProtocolLogs({plain}, scratch, errors));
}

TEST(DaemonLogTest, SessionKilledAfterSecondsOfRecordsLeavesLogsReadableUpToTheLastFlush) {
  struct Case {
    const char* suffix;
    json preferences;
  };
  const std::vector<Case> cases = {
      {".lz4", json::object()},
      {".zlib", json{{"VendorLogLz4", false}, {"VendorLogZlib", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    json preferences{{"BigPowerSwitch", false}, {"LogLevel", 6}, {"EnableProtobufBinaryLog", true}};
    preferences.update(c.preferences);
    DaemonHarness daemon(kTarnik, preferences, json{{"epochs", {{"rateHz", kRateHz}, {"logLines", 5}}}});
    daemon.startDaemon();
    ASSERT_TRUE(daemon.waitForSocket());
    std::filesystem::path out;
    daemon.startClient({"--no-greeting", "--hold", R"({"type":"BUILD_DEVICE"})",
                        R"({"type":"SET_PVTM_REPORT","set_pvtm_report":{"report_pvt":true}})",
                        R"({"type":"START"})"},
                       out);
    // Eight seconds of records, in which the two-second flush came several
    // times.
    size_t received = 0;
    ASSERT_TRUE(DaemonHarness::waitFor(
        [&] {
          received = indicationsIn(DaemonHarness::readLines(out), "PVTM").size();
          return received >= 8 * kRateHz;
        },
        60))
        << daemon.log();
    daemon.signalDaemon(SIGKILL);
    ASSERT_TRUE(daemon.waitDaemonExit().has_value());

    const auto engineFiles = vendorlogtest::logFiles(logDirectory(daemon), "orbitd");
    const auto protocolFiles = vendorlogtest::logFiles(logDirectory(daemon), "proto");
    ASSERT_EQ(engineFiles.size(), 1u);
    ASSERT_EQ(protocolFiles.size(), 1u);
    EXPECT_EQ(engineFiles[0].extension(), c.suffix);
    EXPECT_EQ(protocolFiles[0].extension(), c.suffix);

    // Lost: what came after the last flush (two seconds, with room for a
    // busy machine).
    const int lossAllowed = 4 * kRateHz;
    const int epochs = lastEpochLogged(vendorlogtest::decodeUnfinished(engineFiles[0]));
    EXPECT_GE(epochs, static_cast<int>(received) - lossAllowed) << "of " << received;
    const int pvtm = pvtmFramesIn(vendorlogtest::decodeUnfinished(protocolFiles[0]), daemon.root().path());
    EXPECT_GE(pvtm, static_cast<int>(received) - lossAllowed) << "of " << received;
    if (std::string(c.suffix) == ".lz4") {
      // The reader on the killed run's file itself, twice: it reads what
      // decodes, says the file is truncated, and goes on to the next file.
      std::string errors;
      const std::string output =
          readProtocolLogs({protocolFiles[0], protocolFiles[0]}, daemon.root().path(), errors);
      const std::vector<std::string> lines = vendorlogtest::lines(output);
      ASSERT_EQ(lines.size(), 2u) << output << errors;
      for (const std::string& line : lines) {
        EXPECT_EQ(line.rfind(protocolFiles[0].string() + " ", 0), 0u) << line;
        EXPECT_GE(pvtmFramesInLine(line), static_cast<int>(received) - lossAllowed) << "of " << received;
      }
      EXPECT_NE(errors.find("truncated"), std::string::npos) << errors;
      EXPECT_EQ(errors.find("Traceback"), std::string::npos) << errors;
    }
  }
}

}  // namespace

// The names of the files in the log directory that are still active
// (".olog" or ".obin", with or without a compression suffix).
std::vector<std::string> activeFiles(const DaemonHarness& daemon) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(logDirectory(daemon))) {
    const std::string name = entry.path().filename().string();
    if (name.find(".olog") != std::string::npos || name.find(".obin") != std::string::npos) names.push_back(name);
  }
  return names;
}

TEST(DaemonLogTest, ProtocolLogIsArchivedAtSigtermAndAKilledRunsFilesWhenTheNextRunStarts) {
  DaemonHarness daemon(kTarnik, json{{"LogLevel", 6}, {"EnableProtobufBinaryLog", true}});
  // A session killed without warning leaves its files active.
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  std::filesystem::path out;
  daemon.startClient({"--hold", R"({"type":"BUILD_DEVICE"})", R"({"type":"PING"})"}, out);
  ASSERT_TRUE(DaemonHarness::waitFor([&] { return responsesIn(DaemonHarness::readLines(out)).size() >= 2; }));
  // Its records reached the file (within the two-second flush).
  ASSERT_TRUE(DaemonHarness::waitFor([&] {
    const auto files = vendorlogtest::logFiles(logDirectory(daemon), "proto");
    return files.size() == 1 && !vendorlogtest::decodeUnfinished(files[0]).empty();
  }));
  daemon.signalDaemon(SIGKILL);
  ASSERT_TRUE(daemon.waitDaemonExit().has_value());
  daemon.releaseClients();
  const std::vector<std::string> killed = activeFiles(daemon);
  ASSERT_EQ(killed.size(), 2u) << "the engine log and the protocol log";

  // The next run archives them when its loggers start, and its own files
  // when SIGTERM ends it.
  std::filesystem::remove(daemon.socketPath());
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  // Answered once the loggers are made (the listener comes first).
  daemon.startClient({"--hold", R"({"type":"PING"})"}, out);
  ASSERT_TRUE(DaemonHarness::waitFor([&] { return responsesIn(DaemonHarness::readLines(out)).size() >= 1; }));
  for (const std::string& name : activeFiles(daemon))
    EXPECT_EQ(std::find(killed.begin(), killed.end(), name), killed.end()) << name << " is still active";
  daemon.signalDaemon(SIGTERM);
  EXPECT_EQ(exitCodeOf(daemon.waitDaemonExit()), 255);
  EXPECT_TRUE(activeFiles(daemon).empty());
  const auto protocolFiles = vendorlogtest::logFiles(logDirectory(daemon), "proto");
  ASSERT_EQ(protocolFiles.size(), 2u);
  // The killed file holds what reached it; the finished one is whole.
  EXPECT_FALSE(vendorlogtest::decodeUnfinished(protocolFiles.front()).empty());
  std::string content;
  EXPECT_TRUE(vendorlogtest::decode(protocolFiles.back(), content));
  EXPECT_FALSE(content.empty());
}
