// The engine's log sink over a real vendor log.

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "orbitd/Sources/Daemon/VendorLogger.h"
#include "orbitd/Sources/HAL/Implementation/GnssHalPlatformLog.h"
#include "orbitd/Tests/HalSettings.h"
#include "orbitd/Tests/TempDirectory.h"
#include "orbitd/Tests/VendorLogTestSupport.h"
#include "platform/log/Log.h"
#include "platform/system/DiagnosticReport.h"

namespace {

using GnssHal::PlatformLog;
using namespace vendorlogtest;

// Each test gets its own settings directory with a "logs" directory in it. A test sets its
// preferences first, then calls writer() and builds a PlatformLog over the raw pointer, so the
// vendor logger has to stay alive as long as the PlatformLog.
class EngineLoggerTest : public ::testing::Test {
 protected:
  EngineLoggerTest() : fSettings(33) {
    fSettings.set("VendorLogDirectory", platform::Value(logs().string()));
    std::filesystem::create_directories(logs());
  }

  std::filesystem::path logs() const { return fSettings.directory() / "logs"; }
  std::filesystem::path exceptionFile() const { return logs() / PlatformLog::kExceptionFileName; }

  // The configuration is generated from the preferences as they stand at this call, so later
  // changes to them miss it. The services point into the fixture, so the logger must be destroyed
  // before it.
  std::unique_ptr<VendorLogger> writer() {
    VendorLogger::Services services;
    services.preferences = &fSettings.preferences();
    services.reporter = &fReporter;
    // Empty optional: no algorithm is named, and LinesReachTheEngineLogFile compares the file with
    // plain text.
    services.compression = std::optional<VendorLogCompressor::Algorithm>();
    return std::make_unique<VendorLogger>(
        VendorLogger::generateDefaultConfig(fSettings.preferences(), fSettings.platform()), services);
  }

  HalSettings fSettings;
  // Declared after fSettings because its initializer reads the settings directory.
  platform::system::DiagnosticReporter fReporter{{fSettings.directory() / "reports", 0}};
};

TEST_F(EngineLoggerTest, TheFirstExceptionIsDumpedOnceWithItsHashAndSize) {
  auto vendor = writer();
  PlatformLog logger(vendor.get(), &fSettings.preferences());
  // The zero and newline bytes would cut the dump short if it were handled as a C string or a
  // line. All ten must arrive.
  const std::vector<uint8_t> dump = {0, 1, 2, '\n', 4, 5, 6, 7, 8, 9};
  platform::log::Capture capture;
  logger.logSystemException("", dump);
  // The hash is computed here because std::hash values differ between standard libraries. The
  // header line ends in the dump's size, 10, and the raw bytes follow.
  const std::string expected =
      "logSystemException(" + std::to_string(std::hash<std::string>{}("")) + ",10)\n" + std::string(dump.begin(), dump.end());
  EXPECT_EQ(readFile(exceptionFile()), expected);

  // Three bytes would give a different header and body, so an unchanged file shows that the second
  // dump neither replaced nor extended the first.
  logger.logSystemException("second", {1, 2, 3});
  EXPECT_EQ(readFile(exceptionFile()), expected);
  size_t faults = 0, errors = 0;
  for (const auto& record : capture.records()) {
    // rfind from position 0 can match only at the start, so this is a prefix test that skips
    // unrelated records.
    if (record.message.rfind("logSystemException,", 0) != 0) continue;
    faults += record.level == platform::log::Level::Fault;
    errors += record.level == platform::log::Level::Error;
  }
  // Both exceptions are logged, but only one of them as a fault.
  EXPECT_EQ(faults, 1u);
  EXPECT_EQ(errors, 1u);
}

TEST_F(EngineLoggerTest, NoDumpIsWrittenThroughAPlantedLink) {
  struct Case {
    const char* name;
    bool directoryIsALink;  // else the dump's name is
  };
  for (const Case& c : {Case{"the dump's name is a link", false}, Case{"the directory is a link", true}}) {
    SCOPED_TRACE(c.name);
    // Clears the directory or link left by the constructor or the previous case. remove_all
    // deletes a link itself, not what it points to.
    std::filesystem::remove_all(logs());
    TempDirectory other;
    // A real target file, so that a write following the link would change its content.
    other.write(PlatformLog::kExceptionFileName, "another user's data\n");
    ::chmod((other / PlatformLog::kExceptionFileName).c_str(), 0604);
    if (c.directoryIsALink) {
      std::filesystem::create_directory_symlink(other.path(), logs());
    } else {
      std::filesystem::create_directories(logs());
      std::filesystem::create_symlink(other / PlatformLog::kExceptionFileName, exceptionFile());
    }
    // Taken before the vendor logger exists, so anything its start-up writes through the link
    // counts too.
    const auto before = snapshot(other.path());
    auto vendor = writer();
    PlatformLog logger(vendor.get(), &fSettings.preferences());
    platform::log::Capture capture;
    logger.logSystemException("fault", {1, 2, 3});
    EXPECT_EQ(snapshot(other.path()), before);
    EXPECT_TRUE(capture.contains("logSystemException,could not write dump,"));
    // A failed dump must not swallow the fault record itself.
    bool fault = false;
    for (const auto& record : capture.records()) fault |= record.level == platform::log::Level::Fault;
    EXPECT_TRUE(fault);
  }
}

// Two threads report on one logger, and exactly one may write. The other must neither mix its
// bytes in nor log a second fault.
TEST_F(EngineLoggerTest, RacingExceptionsWriteOneWholeDump) {
  auto vendor = writer();
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // A new round needs both the old file gone and a new PlatformLog, since one logger dumps only
    // its first exception. Removing a missing file is no error.
    std::filesystem::remove(exceptionFile());
    PlatformLog logger(vendor.get(), &fSettings.preferences());
    platform::log::Capture capture;
    const std::vector<uint8_t> a(4096, 'a'), b(4096, 'b');
    std::thread first([&] { logger.logSystemException("a", a); });
    std::thread second([&] { logger.logSystemException("b", b); });
    first.join();
    second.join();
    const std::string content = readFile(exceptionFile());
    // Neither body has a newline, so the first one ends the header. Without the assertion, npos +
    // 1 would wrap to 0 and take the whole file as the body.
    const size_t header = content.find('\n');
    ASSERT_NE(header, std::string::npos);
    const std::string body = content.substr(header + 1);
    // Either thread may win. A mixed, short or doubled dump equals neither string.
    EXPECT_TRUE(body == std::string(a.begin(), a.end()) || body == std::string(b.begin(), b.end()));
    size_t faults = 0;
    for (const auto& record : capture.records()) faults += record.level == platform::log::Level::Fault;
    EXPECT_EQ(faults, 1u);
  }
}

TEST_F(EngineLoggerTest, LevelsAndMaskComeFromThePreferences) {
  fSettings.set("LogLevel", platform::Value(int64_t{0}));
  fSettings.set("SecondaryLogLevel", platform::Value(int64_t{3}));
  // The mask is a string preference read as hexadecimal: "0x00ff" gives 255.
  fSettings.set("LogMask", platform::Value(std::string("0x00ff")));
  auto vendor = writer();
  EXPECT_FALSE(vendor->enabled());
  PlatformLog logger(vendor.get(), &fSettings.preferences());
  EXPECT_EQ(logger.getPrimaryPathLogLevel(), 0);
  EXPECT_EQ(logger.getSecondaryPathLogLevel(), 3);
  EXPECT_EQ(logger.getLogMask(), 0xffu);
  platform::log::Capture capture;
  // The vendor log is disabled here, yet a level 1 line must still reach the platform log as a
  // fault.
  logger.log(static_cast<GnssHal::LogLevel>(1), std::string("engine fault"));
  bool fault = false;
  for (const auto& record : capture.records()) fault |= record.category == "device" && record.level == platform::log::Level::Fault;
  EXPECT_TRUE(fault);
}

// Covers the three log() overloads. The string gains a newline, while the byte forms bring their
// own and get no second one, hence "text\nv\nr\n".
TEST_F(EngineLoggerTest, LinesReachTheEngineLogFile) {
  fSettings.set("LogLevel", platform::Value(int64_t{6}));
  {
    auto vendor = writer();
    PlatformLog logger(vendor.get(), &fSettings.preferences());
    logger.log(static_cast<GnssHal::LogLevel>(5), std::string("text"));
    logger.log(static_cast<GnssHal::LogLevel>(5), std::vector<uint8_t>{'v', '\n'});
    const uint8_t raw[] = {'r', '\n'};
    logger.log(static_cast<GnssHal::LogLevel>(5), raw, sizeof raw);
    // The lines must be on disk before the file is read, so the engine's log is flushed first and
    // the vendor logger shut down after it.
    logger.flush();
    vendor->prepareForTermination();
  }
  const auto files = logFiles(logs(), "orbitd");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(readFile(files[0]), "text\nv\nr\n");
}

}  // namespace
