// The vendor log writer against real files, read back by the lz4 and xz
// tools and by zlib.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "orbitd/Sources/Daemon/VendorLogger.h"
#include "orbitd/Tests/HalSettings.h"
#include "orbitd/Tests/TempDirectory.h"
#include "orbitd/Tests/VendorLogTestSupport.h"
#include "platform/dispatch/VirtualClock.h"
#include "platform/log/Log.h"
#include "platform/system/DiagnosticReport.h"

namespace {

using Algorithm = VendorLogCompressor::Algorithm;
using namespace vendorlogtest;

class VendorLoggerTest : public ::testing::Test {
 protected:
  VendorLoggerTest() : fSettings(33) {}

  // Only a path: the logger creates the directory, and tests that put files there first create it
  // themselves.
  std::filesystem::path directory() const { return fSettings.directory() / "logs"; }

  // A small engine-log configuration in the test's directory.
  VendorLogger::Config config() const {
    // The limits are wide enough that a short test stays in one file; tests that need a tighter
    // one change their copy. Level mask bits 1 to 6 are set and bit 0 is clear.
    VendorLogger::Config config;
    config.filePrefix = "orbitd";
    config.activeTag = "o";
    config.extension = "log";
    config.directory = directory().string();
    config.retentionSeconds = 3 * 24 * 3600;
    config.rotationSizeBytes = 1 << 20;
    config.maxDirectorySizeBytes = 1 << 30;
    config.maxNumberOfFiles = 200;
    config.levelMask = 0b1111110;
    return config;
  }

  VendorLogger::Services services(std::optional<Algorithm> compression) {
    // preferences and reporter are pointers into the fixture. An empty compression argument asks
    // for plain files, which differs from a reset services.compression, where the preferences
    // choose.
    VendorLogger::Services services;
    services.preferences = &fSettings.preferences();
    services.reporter = &fReporter;
    services.compression = compression;
    return services;
  }

  // Every line of every file of the prefix, oldest file first; each file
  // must decode and end with a whole line.
  std::vector<std::string> readBack(const std::string& prefix = "orbitd") const {
    std::vector<std::string> all;
    for (const auto& file : logFiles(directory(), prefix)) {
      std::string content;
      // A file that does not decode is reported and the reading goes on, since ASSERT_TRUE cannot
      // be used in a function that returns a value.
      EXPECT_TRUE(decode(file, content)) << file;
      if (!content.empty()) {
        // lines() gives the same result with and without a final newline, so a record cut off at
        // the end of a file has to be caught on the raw content.
        EXPECT_EQ(content.back(), '\n') << file;
      }
      for (auto& line : lines(content)) all.push_back(std::move(line));
    }
    return all;
  }

  // Must stay ahead of fReporter, whose initializer calls fSettings.directory().
  HalSettings fSettings;
  platform::system::DiagnosticReporter fReporter{{fSettings.directory() / "reports", 0}};
};

TEST_F(VendorLoggerTest, EveryCompressionRotatesAndReadsBackInOrder) {
  struct Case {
    std::optional<Algorithm> algorithm;
    const char* suffix;
  };
  const std::vector<Case> cases = {
      {Algorithm::kLz4, ".lz4"}, {Algorithm::kZlib, ".zlib"}, {Algorithm::kLzma, ".lzma"}, {std::nullopt, ".log"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    std::filesystem::remove_all(directory());
    std::vector<std::string> expected;
    {
      VendorLogger::Config small = config();
      // A line has about 110 characters, so 6000 of them come to some 660 KB, about twenty times
      // this limit.
      small.rotationSizeBytes = 32 * 1024;
      VendorLogger logger(small, services(c.algorithm));
      // Lines of varied content so every compressor produces output steadily.
      uint32_t noise = 1;
      for (int i = 0; i < 6000; ++i) {
        std::string line = "line," + std::to_string(i) + ",";
        for (int k = 0; k < 12; ++k) {
          noise = noise * 1103515245u + 12345u;
          line += std::to_string(noise >> 8) + ",";
        }
        expected.push_back(line);
        logger.log(static_cast<GnssHal::LogLevel>(4), line);
      }
      logger.prepareForTermination();
    }
    const auto files = logFiles(directory(), "orbitd");
    ASSERT_FALSE(files.empty());
    if (c.algorithm) {
      // Shows that rotation took place, so that the comparison of lines spans file borders.
      EXPECT_GT(files.size(), 3u);
    }
    for (const auto& file : files) {
      EXPECT_EQ(file.extension(), c.suffix) << file;
      // .olog is the active tag "o" joined to the extension; the name loses the tag when the file
      // is closed.
      EXPECT_EQ(file.filename().string().find(".olog"), std::string::npos) << "not archived: " << file;
      struct stat info {};
      ASSERT_EQ(::stat(file.c_str(), &info), 0);
      // 0037 covers write and execute for the group and everything for others: mode 0640 gives 0
      // and passes, 0644 gives 04 and fails.
      EXPECT_EQ(info.st_mode & 0037, 0u) << "readable beyond owner and group: " << file;
    }
    EXPECT_EQ(readBack(), expected);
  }
}

TEST_F(VendorLoggerTest, TextRecordsEndInOneNewlineAndBinaryRecordsAsGiven) {
  VendorLogger::Config prefixed = config();
  prefixed.prefixWithTimestamp = true;
  {
    VendorLogger logger(prefixed, services(std::nullopt));
    logger.log(static_cast<GnssHal::LogLevel>(4), std::string("plain"));
    logger.log(static_cast<GnssHal::LogLevel>(4), std::string("ends\n"));
    const uint8_t raw[] = {'b', 'i', 'n', 0};
    // Goes through the overload with pointer and length, so the closing zero byte is part of the
    // record.
    logger.log(static_cast<GnssHal::LogLevel>(4), raw, sizeof raw);
    logger.prepareForTermination();
  }
  const auto files = logFiles(directory(), "orbitd");
  ASSERT_EQ(files.size(), 1u);
  const std::string content = readFile(files[0]);
  const std::vector<std::string> parts = lines(content);
  // A second newline after "ends" would add an empty part here, and the unterminated binary record
  // still counts as the third.
  ASSERT_EQ(parts.size(), 3u);
  auto withoutTime = [](const std::string& line) {
    const size_t comma = line.find(',');
    EXPECT_NE(comma, std::string::npos);
    // Three decimals put the point four places before the comma: in "12.345," the comma is at
    // index 6 and the point at 2.
    EXPECT_EQ(line[comma - 4], '.');  // "%.3f,"
    return line.substr(comma + 1);
  };
  EXPECT_EQ(withoutTime(parts[0]), "plain");
  EXPECT_EQ(withoutTime(parts[1]), "ends");
  EXPECT_EQ(withoutTime(parts[2]), std::string("bin\0", 4));
  EXPECT_NE(content.back(), '\n');
}

TEST_F(VendorLoggerTest, RecordsBetweenStopAndStartAreDropped) {
  for (std::optional<Algorithm> algorithm : {std::optional<Algorithm>(), std::optional<Algorithm>(Algorithm::kLz4)}) {
    SCOPED_TRACE(algorithm ? "lz4" : "plain");
    std::filesystem::remove_all(directory());
    {
      VendorLogger logger(config(), services(algorithm));
      logger.log(static_cast<GnssHal::LogLevel>(4), std::string("before"));
      logger.notifyStop();
      logger.log(static_cast<GnssHal::LogLevel>(4), std::string("dropped"));
      logger.notifyStart();
      logger.log(static_cast<GnssHal::LogLevel>(4), std::string("after"));
      logger.prepareForTermination();
    }
    EXPECT_EQ(readBack(), (std::vector<std::string>{"before", "after"}));
    // The stop closes one file and the start opens the next; the dropped record leaves no file
    // behind.
    EXPECT_EQ(logFiles(directory(), "orbitd").size(), 2u);
  }
}

TEST_F(VendorLoggerTest, FlushEndsASegmentThatTheDecoderStillReads) {
  {
    VendorLogger logger(config(), services(Algorithm::kLz4));
    logger.log(static_cast<GnssHal::LogLevel>(4), std::string("first"));
    // Ends the compressed stream in the middle of the file, so the file holds one stream after
    // another; the lz4 tool decodes such a series as one text.
    logger.flush();
    logger.log(static_cast<GnssHal::LogLevel>(4), std::string("second"));
    logger.flush();
    logger.prepareForTermination();
  }
  EXPECT_EQ(readBack(), (std::vector<std::string>{"first", "second"}));
}

// The file as a kill would leave it, read back by the decoders.
std::vector<std::string> linesAfterAKill(const std::filesystem::path& directory) {
  const auto files = logFiles(directory, "orbitd");
  EXPECT_EQ(files.size(), 1u);
  if (files.empty()) return {};
  TempDirectory copy;
  // decodeUnfinished() picks its decoder by the suffix, so the copy keeps it: .lz4 for an LZ4
  // file, .olog for an open plain one, which is read as it is. The copy also stays put while the
  // logger may still be writing to the original.
  const auto snapshot = copy / ("snapshot" + files[0].extension().string());
  std::filesystem::copy_file(files[0], snapshot);
  return lines(decodeUnfinished(snapshot));
}

TEST_F(VendorLoggerTest, RecordsAreReadableWithoutACloseOnceTheFlushIntervalHasPassed) {
  struct Case {
    std::optional<Algorithm> algorithm;
    const char* name;
  };
  const std::vector<Case> cases = {
      {Algorithm::kLz4, "lz4"}, {Algorithm::kZlib, "zlib"}, {Algorithm::kLzma, "lzma"}, {std::nullopt, "plain"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(directory());
    // Declared ahead of the logger, so that it is in place when the logger is made and is
    // destroyed after it.
    platform::dispatch::VirtualClock clock;
    VendorLogger logger(config(), services(c.algorithm));
    std::vector<std::string> expected;
    for (int i = 0; i < 50; ++i) {
      expected.push_back("record," + std::to_string(i));
      logger.log(static_cast<GnssHal::LogLevel>(4), expected.back());
    }
    // The batch has been written; compressed, it still waits in the
    // compressor until the interval has passed.
    clock.advance(VendorLogger::kFlushIntervalNs - 1);
    // One nanosecond short of the interval a kill would lose all the compressed records, while the
    // plain file already has them.
    EXPECT_EQ(linesAfterAKill(directory()), c.algorithm ? std::vector<std::string>() : expected);
    clock.advance(VendorLogger::kFlushIntervalNs);
    EXPECT_EQ(linesAfterAKill(directory()), expected);

    // At a session's end the records go out at once.
    expected.push_back("session end");
    logger.log(static_cast<GnssHal::LogLevel>(4), expected.back());
    // Does not wait for the write, unlike flush(), hence the polling below. Its deadline is on the
    // real steady clock, which the virtual clock does not move.
    logger.flushAsync();
    std::vector<std::string> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen != expected && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      seen = linesAfterAKill(directory());
    }
    EXPECT_EQ(seen, expected);
  }
}

// The file name a logger made now would open first, for a second from now.
std::string firstFileName(int secondsFromNow) {
  const time_t when = std::time(nullptr) + secondsFromNow;
  struct tm parts {};
  ::gmtime_r(&when, &parts);
  char text[64];
  std::strftime(text, sizeof text, "%Y%m%dT_%H-%M-%SZ", &parts);
  // _000 is the number of a logger's first file, and .olog marks it as still open.
  return std::string("orbitd") + text + "_000.olog";
}

TEST_F(VendorLoggerTest, PlantedLinksAreRefusedAndWhatTheyPointAtStaysAsItWas) {
  struct Case {
    const char* name;
    // Plants links in the log directory (or as it) to the other user's files.
    std::function<void(const std::filesystem::path& logs, const std::filesystem::path& other)> plant;
    const char* errorLine;
    std::vector<std::string> written;
  };
  const std::vector<Case> cases = {
      {"the directory is a link",
       [](const auto& logs, const auto& other) { std::filesystem::create_directory_symlink(other, logs); },
       "VendorLogger,could not create directory,", {}},
      {"a link at the next file name",
       [](const auto& logs, const auto& other) {
         std::filesystem::create_directories(logs);
         // The logger may open its file in a later second than this loop runs in, so twelve names
         // are taken, from one second ago to ten ahead. They all end in _000, so the file after
         // the next start finds a free name.
         for (int second = -1; second <= 10; ++second) {
           std::filesystem::create_symlink(other / "victim.log", logs / firstFileName(second));
         }
       },
       "VendorLogger,failed to open", {"after the next start"}},
      {"a link at a pruned name",
       [](const auto& logs, const auto& other) {
         std::filesystem::create_directories(logs);
         const auto link = logs / "orbitd19990101T_00-00-00Z_000.log";
         std::filesystem::create_symlink(other / "victim.log", link);
         // The link itself gets the old time; without AT_SYMLINK_NOFOLLOW the call below would age
         // the victim instead.
         const struct timespec old[2] = {{915148800, 0}, {915148800, 0}};
         ::utimensat(AT_FDCWD, link.c_str(), old, AT_SYMLINK_NOFOLLOW);
       },
       nullptr, {"before the stop", "after the next start"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(directory());
    TempDirectory other;
    other.write("victim.log", "another user's data\n");
    // Old and prunable by name and time, were it in the log directory.
    const auto aged = other.write("orbitd19990101T_00-00-00Z_001.log", "old\n");
    // The age and the modes are set ahead of the snapshot. It records mode and content, so a
    // chmod, a write or a deletion through a link shows up as a difference.
    const struct timespec old[2] = {{915148800, 0}, {915148800, 0}};
    ::utimensat(AT_FDCWD, aged.c_str(), old, 0);
    ::chmod(other.path().c_str(), 0755);
    ::chmod((other / "victim.log").c_str(), 0604);
    c.plant(directory(), other.path());
    const auto before = snapshot(other.path());

    platform::log::Capture capture;
    {
      VendorLogger logger(config(), services(std::nullopt));
      logger.log(static_cast<GnssHal::LogLevel>(4), std::string("before the stop"));
      logger.notifyStop();
      logger.notifyStart();
      logger.log(static_cast<GnssHal::LogLevel>(4), std::string("after the next start"));
      logger.prepareForTermination();
    }
    EXPECT_EQ(snapshot(other.path()), before);
    if (c.errorLine != nullptr) {
      EXPECT_TRUE(capture.contains(c.errorLine));
    }
    // With the directory itself a link, readBack() would list the other user's files, the aged one
    // among them.
    if (!std::filesystem::is_symlink(directory())) {
      EXPECT_EQ(readBack(), c.written);
    }
  }
}

// A stream that starts once and then never again.
class StartsOnce final : public VendorLogCompressor {
 public:
  // The count belongs to the test, so it also covers a second compressor that the logger may get
  // from the factory.
  explicit StartsOnce(int* starts) : fInner(create(Algorithm::kLz4)), fStarts(starts) {}
  // The count rises on every call. The first sees 0 and starts the real LZ4 stream; later ones see
  // 1 or more and return false without touching fInner.
  bool start() override { return (*fStarts)++ == 0 && fInner->start(); }
  Status process(const uint8_t* data, size_t size, const Sink& sink) override {
    return fInner->process(data, size, sink);
  }
  Status flush(const Sink& sink) override { return fInner->flush(sink); }
  Status finish(const Sink& sink) override { return fInner->finish(sink); }
  bool destroy() override { return fInner->destroy(); }

 private:
  std::unique_ptr<VendorLogCompressor> fInner;
  int* fStarts;
};

TEST_F(VendorLoggerTest, ACompressorThatCannotRestartAfterAFlushContinuesInAPlainFile) {
  int starts = 0;
  {
    VendorLogger::Services withFactory = services(Algorithm::kLz4);
    // The lambda ignores the algorithm asked for and always hands out an LZ4 stream; starts is
    // declared outside the block and so outlives the logger.
    withFactory.makeCompressor = [&starts](Algorithm) { return std::make_unique<StartsOnce>(&starts); };
    platform::log::Capture capture;
    VendorLogger logger(config(), withFactory);
    logger.log(static_cast<GnssHal::LogLevel>(4), std::string("compressed"));
    // flush() ends the first stream and needs a new one, which is refused. It returns after the
    // queue is done, so the error line can be checked at once.
    logger.flush();
    EXPECT_TRUE(capture.contains("VendorLogger,initCompression,Could not init stream"));
    logger.log(static_cast<GnssHal::LogLevel>(4), std::string("plain"));
    logger.prepareForTermination();
  }
  const auto files = logFiles(directory(), "orbitd");
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].extension(), ".lz4");
  EXPECT_EQ(files[1].extension(), ".log");
  EXPECT_EQ(readBack(), (std::vector<std::string>{"compressed", "plain"}));
}

TEST_F(VendorLoggerTest, QuvexCannotStartSoTheLogIsWrittenUncompressed) {
  fSettings.set("VendorLogLz4", platform::Value(false));
  fSettings.set("VendorLogQuvex", platform::Value(true));
  EXPECT_EQ(VendorLogger::compressionFromPreferences(fSettings.preferences()), Algorithm::kQuvex);
  platform::log::Capture capture;
  {
    VendorLogger::Services fromPreferences = services(std::nullopt);
    // Makes the logger ask the preferences; the empty algorithm from services() would mean plain
    // files by choice, and quvex would never be tried.
    fromPreferences.compression.reset();
    VendorLogger logger(config(), fromPreferences);
    logger.log(static_cast<GnssHal::LogLevel>(4), std::string("kept"));
    logger.prepareForTermination();
  }
  EXPECT_TRUE(capture.contains("VendorLogger,compression enabled,quvex"));
  EXPECT_TRUE(capture.contains("VendorLogger,initCompression,Could not init stream"));
  const auto files = logFiles(directory(), "orbitd");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".log");
  EXPECT_EQ(readBack(), std::vector<std::string>{"kept"});
}

TEST_F(VendorLoggerTest, OutOfLevelRecordsAreWrittenAndReportedAtMostTenTimes) {
  platform::log::Capture capture;
  {
    VendorLogger logger(config(), services(std::nullopt));
    // Twelve of each kind pass the limit of ten by two. Bit 0 of the mask is clear, so level 0 is
    // out of level.
    for (int i = 0; i < 12; ++i) {
      logger.log(static_cast<GnssHal::LogLevel>(0), std::string("zero"));
      const uint8_t byte = 'x';
      logger.log(static_cast<GnssHal::LogLevel>(0), &byte, 1);
    }
    logger.prepareForTermination();
  }
  // The ten reports are the process's: a repeated run finds them spent.
  static size_t textReports = 0, binaryReports = 0;
  // Summed over repeats within one process, as with --gtest_repeat: the first run may add ten and
  // later ones none, so both bounds hold each time.
  textReports += capture.count("VendorLogger,outOfLevel,text,");
  binaryReports += capture.count("VendorLogger,outOfLevel,binary,");
  EXPECT_LE(textReports, 10u);
  EXPECT_GE(textReports, 1u);
  EXPECT_LE(binaryReports, 10u);
  EXPECT_FALSE(capture.contains("outOfLevel,text,11,"));
  const std::string content = readFile(logFiles(directory(), "orbitd").at(0));
  // Records past the tenth are in the file as well. "zero" has no x, so this counts binary records
  // only; the newlines counted next come from the text records, since binary ones get none.
  EXPECT_EQ(std::count(content.begin(), content.end(), 'x'), 12);
  EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 12);
}

TEST_F(VendorLoggerTest, PruningKeepsTheNewestFilesWithinCountAgeAndSize) {
  std::filesystem::create_directories(directory());
  TempDirectory outside;
  const auto target = outside.write("target", std::string(10, 't'));
  auto make = [&](const std::string& name, size_t size) {
    std::ofstream(directory() / name, std::ios::binary) << std::string(size, 'd');
  };
  // 201 old files of 10 bytes, newest last by name.
  for (int i = 0; i < 201; ++i) {
    char name[64];
    // Padding to three digits makes the order by name the order by number.
    std::snprintf(name, sizeof name, "orbitd20200101T_00-00-00Z_%03d.log", i);
    make(name, 10);
  }
  make("orbitd20200101T_00-00-00Z_500.log", 0);  // empty: always deleted
  make("orbitd19990101T_00-00-00Z_000.log", 10);  // the oldest by name and too old by time
  const auto aged = directory() / "orbitd19990101T_00-00-00Z_000.log";
  const auto old = std::filesystem::last_write_time(aged) - std::chrono::hours(24 * 30);
  std::filesystem::last_write_time(aged, old);
  make("other.log", 10);
  // Names with the right prefix that are not regular files: a link and, below, a folder. Pruning
  // must leave both, and logFiles() does not count them.
  std::filesystem::create_symlink(target, directory() / "orbitd_link.log");
  std::filesystem::create_directory(directory() / "orbitd_folder");

  {
    VendorLogger logger(config(), services(std::nullopt));
    logger.log(static_cast<GnssHal::LogLevel>(4), std::string("current"));
    logger.prepareForTermination();
  }
  // The current file, the empty one and the 201 old ones took an index each.
  const auto kept = logFiles(directory(), "orbitd");
  // Of 200 places, the current file and the empty one take two, and the other 198 go to numbers
  // 200 down to 003. The empty file is deleted all the same, which leaves 1 + 198 = 199.
  EXPECT_EQ(kept.size(), 199u);
  EXPECT_TRUE(std::filesystem::exists(directory() / "orbitd20200101T_00-00-00Z_200.log"));
  EXPECT_TRUE(std::filesystem::exists(directory() / "orbitd20200101T_00-00-00Z_003.log"));
  EXPECT_FALSE(std::filesystem::exists(directory() / "orbitd20200101T_00-00-00Z_500.log"));
  EXPECT_FALSE(std::filesystem::exists(aged));
  EXPECT_FALSE(std::filesystem::exists(directory() / "orbitd20200101T_00-00-00Z_000.log"));
  EXPECT_TRUE(std::filesystem::exists(directory() / "other.log"));
  EXPECT_TRUE(std::filesystem::is_symlink(directory() / "orbitd_link.log"));
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_TRUE(std::filesystem::is_directory(directory() / "orbitd_folder"));

  // A size budget of 50 bytes keeps the newest files that fit.
  {
    VendorLogger::Config tight = config();
    // "current" and its newline take 8 bytes and each old file 10, so that file and four old ones
    // make 48; a fifth would make 58.
    tight.maxDirectorySizeBytes = 50;
    VendorLogger logger(tight, services(std::nullopt));
    logger.prepareForTermination();
  }
  uintmax_t total = 0;
  for (const auto& file : logFiles(directory(), "orbitd")) total += std::filesystem::file_size(file);
  EXPECT_LE(total, 50u);
  EXPECT_FALSE(logFiles(directory(), "orbitd").empty());
}

TEST_F(VendorLoggerTest, ClosingArchivesByTheTagsInTheFileName) {
  VendorLogger::Config tagged = config();
  // The active tag and extension also occur in the directory's name.
  tagged.directory = (fSettings.directory() / "x.olog.d").string();
  {
    VendorLogger logger(tagged, services(Algorithm::kLz4));
    logger.log(static_cast<GnssHal::LogLevel>(4), std::string("line"));
    logger.prepareForTermination();
  }
  const auto files = logFiles(tagged.directory, "orbitd");
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  // The last 12 characters hold number, extension and compression suffix. A tag replaced in the
  // whole path instead of the file name would have hit the directory first.
  EXPECT_EQ(name.substr(name.size() - 12), "_000.log.lz4") << name;
}

struct RoutingCase {
  const char* name;
  int32_t hardware;
  bool allToSysLog;
  int level;
  std::optional<platform::log::Level> expected;
};

TEST(VendorLoggerRoutingTest, LevelsReachTheStructuredLogByTheRoutingTable) {
  // Level 3 depends on the hardware and level 6 on the all-to-syslog setting, so each has two
  // rows; level 0 goes nowhere even with the setting on.
  const std::vector<RoutingCase> cases = {
      {"level 6 without all-to-syslog", 33, false, 6, std::nullopt},
      {"level 6 with all-to-syslog", 33, true, 6, platform::log::Level::Debug},
      {"level 2", 33, false, 2, platform::log::Level::Error},
      {"level 3 on Quillo", 33, false, 3, platform::log::Level::Default},
      {"level 3 on Tarnik", 5, false, 3, std::nullopt},
      {"level 4 with all-to-syslog", 5, true, 4, platform::log::Level::Info},
      {"level 0", 33, true, 0, std::nullopt},
  };
  for (const RoutingCase& c : cases) {
    SCOPED_TRACE(c.name);
    HalSettings settings(c.hardware);
    settings.set("VendorLogDirectory", platform::Value((settings.directory() / "logs").string()));
    settings.set("VendorLogAllToSysLog", platform::Value(c.allToSysLog));
    settings.set("LogLevel", platform::Value(int64_t{6}));
    platform::system::DiagnosticReporter reporter({settings.directory() / "reports", 0});
    VendorLogger::Services services;
    services.preferences = &settings.preferences();
    services.reporter = &reporter;
    platform::log::Capture capture;
    // The configuration is derived from the preferences, so they have to be set by now.
    VendorLogger logger(VendorLogger::generateDefaultConfig(settings.preferences(), settings.platform()), services);
    logger.log(static_cast<GnssHal::LogLevel>(c.level), std::string("engine-line"));
    std::optional<platform::log::Level> seen;
    // Read straight after log() with no flush, so the routing has to be done by the time that call
    // returns. Records of other categories are passed over, and with several of category device
    // the last decides.
    for (const auto& record : capture.records()) {
      if (record.category == "device") seen = record.level;
    }
    EXPECT_EQ(seen, c.expected);
  }
}

TEST(VendorLoggerRoutingTest, LogLevelZeroWritesNoFileButLevelOneStillFaultsWithAReport) {
  HalSettings settings(33);
  const auto logs = settings.directory() / "logs";
  settings.set("VendorLogDirectory", platform::Value(logs.string()));
  settings.set("LogLevel", platform::Value(int64_t{0}));
  platform::system::DiagnosticReporter reporter({settings.directory() / "reports", 0});
  VendorLogger::Services services;
  services.preferences = &settings.preferences();
  services.reporter = &reporter;
  platform::log::Capture capture;
  {
    const VendorLogger::Config config = VendorLogger::generateDefaultConfig(settings.preferences(), settings.platform());
    EXPECT_TRUE(config.levelMask.none());
    EXPECT_EQ(config.directory, logs.string());
    VendorLogger logger(config, services);
    EXPECT_FALSE(logger.enabled());
    logger.notifyStart();
    logger.log(static_cast<GnssHal::LogLevel>(1), std::string("receiver fault"));
    logger.flush();
  }
  EXPECT_FALSE(std::filesystem::exists(logs));
  bool fault = false;
  for (const auto& record : capture.records()) {
    fault |= record.category == "device" && record.level == platform::log::Level::Fault;
  }
  EXPECT_TRUE(fault);
  EXPECT_TRUE(capture.contains("#gsdr,accepted,"));
  std::string report;
  // All reports are joined, so the checks do not depend on file names or on how many there are.
  for (const auto& entry : std::filesystem::directory_iterator(settings.directory() / "reports")) {
    if (entry.is_regular_file()) report += readFile(entry.path());
  }
  EXPECT_NE(report.find("\"type\": \"Vendor\""), std::string::npos) << report;
  EXPECT_NE(report.find("\"subtype\": \"assert\""), std::string::npos) << report;
  EXPECT_NE(report.find("receiver fault"), std::string::npos) << report;
}

}  // namespace
