// Writes N lines through a vendor log with a chosen compression and rotation
// size, then closes and prunes, and prints the files of the directory.
//
//   orbitd_vendorlog_tool --dir DIR --lines N [--compression lz4|zlib|lzma|quvex|none]
//                         [--rotation-bytes B] [--line-bytes L] [--max-files N]
//                         [--max-directory-bytes B] [--prefix P]
// Each line is "line,<i>," padded with letters to L bytes (default 80).
// Numbers are whole, in the ranges the usage states. Exit status 0 when
// every line reached the files; 1, with the writer's reasons, when DIR
// could not be written (or listed); --help prints the usage, bad arguments
// give 64 with the reason.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "orbitd/Sources/Daemon/VendorLogger.h"
#include "orbitd/Tools/LogToolSupport.h"
#include "platform/log/Log.h"
#include "platform/system/Usage.h"

namespace {

constexpr const char* kTool = "orbitd_vendorlog_tool";
constexpr const char* kUsage =
    "usage: orbitd_vendorlog_tool --dir DIR --lines N [--compression lz4|zlib|lzma|quvex|none]\n"
    "       [--rotation-bytes B] [--line-bytes L] [--max-files N] [--max-directory-bytes B] [--prefix P]\n"
    "  N from 0 to 10000000 lines, L from 1 to 1048576 bytes, --max-files from 1 to 100000,\n"
    "  B from 1 to 1099511627776 bytes\n";

int usage(const std::string& why) { return platform::system::usageError(kUsage, kTool, why.c_str()); }

bool parseCompression(const std::string& text, std::optional<VendorLogCompressor::Algorithm>& out) {
  using A = VendorLogCompressor::Algorithm;
  if (text == "lz4") out = A::kLz4;
  else if (text == "zlib") out = A::kZlib;
  else if (text == "lzma") out = A::kLzma;
  else if (text == "quvex") out = A::kQuvex;
  else if (text == "none") out = std::nullopt;
  else return false;
  return true;
}

// A whole-number option's range.
struct Range {
  const char* option;
  long long low;
  long long high;
};
constexpr Range kRanges[] = {
    {"--lines", 0, 10'000'000},
    {"--line-bytes", 1, 1 << 20},
    {"--rotation-bytes", 1, 1ll << 40},
    {"--max-files", 1, 100'000},
    {"--max-directory-bytes", 1, 1ll << 40},
};

}  // namespace

int main(int argc, char** argv) {
  if (platform::system::helpRequested(argc, argv)) return platform::system::printUsage(kUsage);
  VendorLogger::Config config;
  config.filePrefix = "orbitd";
  config.activeTag = "o";
  config.extension = "log";
  config.retentionSeconds = 3 * 24 * 3600;
  config.rotationSizeBytes = 60ll << 20;
  config.maxDirectorySizeBytes = 150ll << 20;
  config.maxNumberOfFiles = 200;
  config.levelMask = 0b1111110;
  std::optional<VendorLogCompressor::Algorithm> compression = VendorLogCompressor::Algorithm::kLz4;
  long long lines = -1;
  size_t lineBytes = 80;

  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const Range* range = nullptr;
    for (const Range& r : kRanges)
      if (option == r.option) range = &r;
    if (option != "--dir" && option != "--prefix" && option != "--compression" && range == nullptr)
      return usage("unknown option " + option);
    if (i + 1 >= argc) return usage(option + " takes a value");
    const std::string value = argv[++i];
    if (option == "--dir") {
      if (value.empty()) return usage("--dir takes a folder");
      config.directory = value;
    } else if (option == "--prefix") {
      if (value.empty()) return usage("--prefix takes a file-name prefix");
      config.filePrefix = value;
    } else if (option == "--compression") {
      if (!parseCompression(value, compression)) return usage("--compression takes lz4, zlib, lzma, quvex or none");
    } else {
      long long number = 0;
      if (!platform::system::parseWholeNumber(value.c_str(), range->low, range->high, &number))
        return usage(option + " takes a whole number from " + std::to_string(range->low) + " to " +
                     std::to_string(range->high));
      if (option == "--lines") lines = number;
      else if (option == "--rotation-bytes") config.rotationSizeBytes = number;
      else if (option == "--line-bytes") lineBytes = static_cast<size_t>(number);
      else if (option == "--max-files") config.maxNumberOfFiles = static_cast<int32_t>(number);
      else config.maxDirectorySizeBytes = number;
    }
  }
  if (config.directory.empty()) return usage("--dir is required");
  if (lines < 0) return usage("--lines is required");

  platform::log::setStderrEnabled(false);
  platform::log::Capture capture;
  {
    VendorLogger::Services services;
    services.compression = compression;
    VendorLogger logger(config, services);
    for (long long i = 0; i < lines; ++i) {
      std::string line = "line," + std::to_string(i) + ",";
      while (line.size() < lineBytes) line += static_cast<char>('a' + (line.size() * 7 + static_cast<size_t>(i)) % 26);
      logger.log(static_cast<GnssHal::LogLevel>(4), line);
    }
    logger.prepareForTermination();
  }
  size_t listed = 0;
  const bool listable = orbitd::tools::listDirectory(kTool, config.directory, &listed);
  if (orbitd::tools::reportWriterFailures(kTool, config.directory, listed > 0,
                                          orbitd::tools::writerFailures(capture)) ||
      !listable)
    return 1;
  return 0;
}
