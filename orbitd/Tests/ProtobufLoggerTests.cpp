// The protocol log's framing, and its files read back by an independent
// reader (Python, zlib.adler32 and the Debian protobuf runtime).

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orbitd/Sources/Daemon/ProtobufLogger.h"
#include "orbitd/Sources/Protobuf/Generated/VeskLogEntry.pb.h"
#include "orbitd/Tests/HalSettings.h"
#include "orbitd/Tests/TempDirectory.h"
#include "orbitd/Tests/VendorLogTestSupport.h"
#include "platform/log/Log.h"
#include "platform/root/Root.h"
#include "platform/system/DiagnosticReport.h"

namespace {

using namespace vendorlogtest;

// Lets the tables write bytes as plain integers, which would otherwise need a cast each.
std::vector<uint8_t> hex(std::initializer_list<int> bytes) { return {bytes.begin(), bytes.end()}; }

// A frame is 7E 7D 01, the record length as a varint, the stuffed record and its Adler-32 with the
// low byte first. Length and checksum belong to the record before stuffing.
TEST(ProtobufLoggerFrameTest, FramesAreLengthPrefixedChecksummedAndStuffed) {
  struct Case {
    const char* name;
    std::string record;
    std::vector<uint8_t> expected;
  };
  // After a 7E, a following 7D or 5D gets a 5D put in front of it, so a reader can drop the 5D
  // behind any 7E. In the second row the length stays 3 although four bytes follow. For 7E 5D the
  // sums are 1 + 126 + 93 = 220 (0xDC) and 127 + 220 = 347 (0x15B), giving 0x015B00DC. An empty
  // record has checksum 1.
  const std::vector<Case> cases = {
      {"empty record", "", hex({0x7E, 0x7D, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00})},
      // Adler-32 of 08 7E 7D is 0x01940104.
      {"7E 7D in the record", std::string("\x08\x7E\x7D", 3),
       hex({0x7E, 0x7D, 0x01, 0x03, 0x08, 0x7E, 0x5D, 0x7D, 0x04, 0x01, 0x94, 0x01})},
      // 7E 5D becomes 7E 5D 5D; Adler-32 of 7E 5D is 0x015B00DC.
      {"7E 5D", std::string("\x7E\x5D", 2), hex({0x7E, 0x7D, 0x01, 0x02, 0x7E, 0x5D, 0x5D, 0xDC, 0x00, 0x5B, 0x01})},
      // 7E 7E 7D becomes 7E 7E 5D 7D; Adler-32 0x02F6017A.
      {"7E 7E 7D", std::string("\x7E\x7E\x7D", 3),
       hex({0x7E, 0x7D, 0x01, 0x03, 0x7E, 0x7E, 0x5D, 0x7D, 0x7A, 0x01, 0xF6, 0x02})},
      // 7E 01 stays; Adler-32 0x00FF0080.
      {"7E 01", std::string("\x7E\x01", 2), hex({0x7E, 0x7D, 0x01, 0x02, 0x7E, 0x01, 0x80, 0x00, 0xFF, 0x00})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProtobufLogger::frame(c.record), c.expected);
  }
  // 200 needs two varint bytes: its low seven bits, 0x48, with the continuation bit give 0xC8, and
  // 200 >> 7 gives 0x01. The letter needs no stuffing, so the size is the plain sum.
  const std::vector<uint8_t> large = ProtobufLogger::frame(std::string(200, 'a'));
  EXPECT_EQ(large[3], 0xC8);
  EXPECT_EQ(large[4], 0x01);
  EXPECT_EQ(large.size(), 3u + 2 + 200 + 4);
}

TEST(ProtobufLoggerFrameTest, NoBodyEverHoldsAFrameStart) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string record(std::uniform_int_distribution<size_t>(0, 40)(random), '\0');
    // Mostly the bytes that need stuffing.
    for (char& byte : record) byte = "\x7E\x7D\x5D\x01"[std::uniform_int_distribution<int>(0, 3)(random)];
    const std::vector<uint8_t> framed = ProtobufLogger::frame(record);
    // Starts behind the 7E 7D 01 of the frame itself and runs to the end, so the length, the
    // checksum and the joints between the parts are covered too.
    for (size_t i = 3; i + 1 < framed.size(); ++i) {
      ASSERT_FALSE(framed[i] == 0x7E && framed[i + 1] == 0x7D) << "round " << round;
    }
  }
}

// Derives clocks with different values from one number, so that mixing them up would show: time 2
// gives continuous 2, absolute 1, calendar 800000002 and a print time of 2000000000 ns.
Vesk::LogEntry::LogEntry entry(double time) {
  Vesk::LogEntry::LogEntry record;
  record.mutable_event_record_time()->set_continuous_time_s(time);
  record.mutable_event_record_time()->set_absolute_time_s(time / 2);
  record.mutable_event_record_time()->set_calendar_time_s(800'000'000.0 + time);
  record.mutable_private_data_capture()->mutable_orbitd_log_entry()->set_print_time_continuous_ns(
      static_cast<uint64_t>(time * 1e9));
  return record;
}

Vesk::LogEntry::LogEntry request(double time, proto::orbitd::Request::Type type, std::string payload = {}) {
  Vesk::LogEntry::LogEntry record = entry(time);
  auto* inner = record.mutable_private_data_capture()->mutable_orbitd_log_entry()->mutable_request();
  inner->set_type(type);
  // The payload message is created only when there is something to put in it; a START or STOP
  // request carries just its type.
  if (!payload.empty()) inner->mutable_inject_rti_file()->set_rti_file(payload);
  return record;
}

Vesk::LogEntry::LogEntry response(double time, proto::orbitd::Request::Type type) {
  Vesk::LogEntry::LogEntry record = entry(time);
  record.mutable_private_data_capture()->mutable_orbitd_log_entry()->mutable_response()->set_request_type(type);
  return record;
}

Vesk::LogEntry::LogEntry indication(double time) {
  Vesk::LogEntry::LogEntry record = entry(time);
  record.mutable_private_data_capture()->mutable_orbitd_log_entry()->mutable_indication()->set_type(
      proto::orbitd::Indication::PVTM);
  return record;
}

// A variable that is set but empty counts as not set.
std::string env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// Runs each test twice; the parameter turns LZ4 compression on or off.
class ProtobufLoggerFileTest : public ::testing::TestWithParam<bool> {
 protected:
  ProtobufLoggerFileTest() : fSettings(33) {
    fSettings.set("ProtobufLogDirectory", platform::Value(logs().string()));
    fSettings.set("VendorLogDirectory", platform::Value((fSettings.directory() / "engine").string()));
    fSettings.set("VendorLogLz4", platform::Value(GetParam()));
    // The tests write far less than this one megabyte, so a second file comes from a new session
    // and not from rotation by size.
    fSettings.set("VendorLogRotationSizeMB", platform::Value(int64_t{1}));
  }

  std::filesystem::path logs() const { return fSettings.directory() / "proto-logs"; }

  std::unique_ptr<ProtobufLogger> logger() {
    VendorLogger::Services services;
    // A plain pointer to a member of the fixture, which outlives the loggers the tests create.
    services.reporter = &fReporter;
    return std::make_unique<ProtobufLogger>(fSettings.preferences(), fSettings.platform(), services);
  }

  // Generates the Python classes of the schemas and runs the reader over the
  // files; returns its output, one line per file.
  std::string readIndependently(const std::vector<std::filesystem::path>& files) {
    const std::string source = env("LUMARO_SOURCE_DIR", ORBITD_TEST_SOURCE_DIR);
    const std::string protos = source + "/orbitd/Sources/Protobuf";
    const auto generated = fSettings.directory() / "python";
    std::filesystem::create_directories(generated);
    std::string output;
    // The asterisk stands outside the quotes so that the shell expands it to the schema files.
    EXPECT_TRUE(run("protoc -I '" + protos + "' --python_out='" + generated.string() + "' '" + protos + "'/*.proto",
                    output));
    std::string command = "/usr/bin/python3 '" + source + "/orbitd/Tests/read_protocol_log.py' '" +
                          generated.string() + "'";
    // The order of the arguments decides the order of the output lines, which the caller matches
    // to the sessions.
    for (const auto& file : files) command += " '" + file.string() + "'";
    EXPECT_TRUE(run(command, output)) << output;
    return output;
  }

  // Has to stay ahead of the reporter, whose initializer asks it for the directory.
  HalSettings fSettings;
  platform::system::DiagnosticReporter fReporter{{fSettings.directory() / "reports", 0}};
};

TEST_P(ProtobufLoggerFileTest, SessionsGoToTheirOwnFilesAndReadBackWithoutBadFrames) {
  // Payloads full of frame-start and stuffing bytes.
  std::string nasty;
  // Repeats a five-byte pattern 600 times. It ends and begins with 7E, so the payload also holds
  // doubled 7E bytes.
  for (int i = 0; i < 3000; ++i) nasty += "\x7E\x7D\x5D\x01\x7E"[i % 5];
  {
    auto log = logger();
    EXPECT_EQ(log->writer().config().filePrefix, "proto");
    log->log(request(1, proto::orbitd::Request::START));
    log->log(response(1.1, proto::orbitd::Request::START));
    for (int i = 0; i < 50; ++i) log->log(indication(2 + i));
    log->log(request(60, proto::orbitd::Request::INJECT_RTI_FILE, nasty));
    // The request to stop does not end the session; the response to it does, and it is still
    // written to the same file.
    log->log(request(61, proto::orbitd::Request::STOP));
    log->log(response(62, proto::orbitd::Request::STOP));
    log->log(indication(63));  // between sessions: dropped
    log->log(request(70, proto::orbitd::Request::START));
    // An entry with no content is written inside a session like any other and reads back as
    // "empty".
    log->log(Vesk::LogEntry::LogEntry());
    log->log(response(71, proto::orbitd::Request::STOP));
    // Finishes the files; the logger is then destroyed at the end of this block, before they are
    // read.
    log->writer().prepareForTermination();
  }
  const auto files = logFiles(logs(), "proto");
  ASSERT_EQ(files.size(), 2u);
  for (const auto& file : files) {
    EXPECT_EQ(file.extension(), GetParam() ? ".lz4" : ".bin") << file;
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask allows the group to read but not to write or execute, and others nothing: 0640
    // passes, 0644 fails.
    EXPECT_EQ(info.st_mode & 0037, 0u) << file;
  }
  std::istringstream lines(readIndependently(files));
  std::string name, kinds;
  int good = 0, bad = 0;

  lines >> name >> good >> bad;
  std::getline(lines, kinds);
  // START and its response, 50 indications, the injected file, STOP and its response make 55. The
  // indication between the sessions is not among them.
  EXPECT_EQ(good, 55);
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(kinds.rfind(" request:START response:START indication:PVTM", 0), 0u) << kinds;
  EXPECT_NE(kinds.find("request:INJECT_RTI_FILE request:STOP response:STOP"), std::string::npos) << kinds;
  // A blank behind the kind would mean that another record follows.
  EXPECT_EQ(kinds.find("response:STOP "), std::string::npos) << "STOP's response is the last record";

  lines >> name >> good >> bad;
  std::getline(lines, kinds);
  EXPECT_EQ(good, 3);
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(kinds, " request:START empty response:STOP");
}

TEST_P(ProtobufLoggerFileTest, ADirectoryReplacedByALinkIsRefusedAndItsTargetLeftAsItWas) {
  TempDirectory other;
  // Named like a protocol log, so a cleanup that followed the link would take it for one of its
  // own files.
  other.write("proto20200101T_00-00-00Z_000.bin", "another user's data");
  ::chmod(other.path().c_str(), 0755);
  // Only the parent is created, since the link itself has to take the name of the log directory.
  std::filesystem::create_directories(logs().parent_path());
  std::filesystem::create_directory_symlink(other.path(), logs());
  const auto before = snapshot(other.path());
  platform::log::Capture capture;
  {
    // The logger is used as usual: a refused directory is reported in the log and does not stop
    // the calls.
    auto log = logger();
    log->log(request(1, proto::orbitd::Request::START));
    log->log(indication(2));
    log->log(response(3, proto::orbitd::Request::STOP));
    log->writer().prepareForTermination();
  }
  EXPECT_EQ(snapshot(other.path()), before);
  EXPECT_TRUE(capture.contains("VendorLogger,could not create directory,"));
}

// Gives the two runs readable names in place of numbers.
INSTANTIATE_TEST_SUITE_P(Compression, ProtobufLoggerFileTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Lz4" : "Uncompressed"; });

TEST(ProtobufLoggerConfigTest, TheProtocolLogKeepsItsOwnDirectoryAndNeverCopiesToTheSystemLog) {
  HalSettings settings(33);
  settings.set("ProtobufLogDirectory", platform::Value(std::string("/proto/dir")));
  settings.set("ProtobufLogRetentionDays", platform::Value(0.5));
  // Set to 0 to show that the level mask below does not depend on it.
  settings.set("LogLevel", platform::Value(int64_t{0}));
  const VendorLogger::Config config = ProtobufLogger::generateConfig(settings.preferences(), settings.platform());
  EXPECT_EQ(config.filePrefix, "proto");
  EXPECT_EQ(config.extension, "bin");
  EXPECT_EQ(config.activeTag, "o");
  EXPECT_FALSE(config.prefixWithTimestamp);
  // The configured directory is placed under the platform root, so the comparison has to go
  // through rootPath as well.
  EXPECT_EQ(config.directory, platform::rootPath("/proto/dir").string());
  // Half a day in seconds, 43200.
  EXPECT_DOUBLE_EQ(config.retentionSeconds, 0.5 * 24 * 3600);
  // Only bit 6 is set, so the mask equals 64 and the writer takes a single level.
  EXPECT_EQ(config.levelMask.to_ulong(), 1ul << 6);
  for (int32_t route : config.sysLogRouting) EXPECT_EQ(route, VendorLogger::kRouteNone);
}

}  // namespace
