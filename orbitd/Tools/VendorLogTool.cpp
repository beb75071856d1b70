// Writes N lines through a vendor log with a chosen compression and rotation
// size, then closes and prunes, and prints the files of the directory.
//
//   orbitd_vendorlog_tool --dir DIR --lines N [--compression lz4|zlib|lzma|quvex|none]
//                         [--rotation-bytes B] [--line-bytes L] [--max-files N]
//                         [--max-directory-bytes B] [--prefix P]
// Each line is "line,<i>," padded with letters to L bytes (default 80).
// Exit status 0; --help prints the usage, bad arguments give 64.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "orbitd/Sources/Daemon/VendorLogger.h"
#include "platform/log/Log.h"
#include "platform/system/Usage.h"

namespace {

constexpr const char* kUsage =
    "usage: orbitd_vendorlog_tool --dir DIR --lines N [--compression lz4|zlib|lzma|quvex|none]\n"
    "       [--rotation-bytes B] [--line-bytes L] [--max-files N] [--max-directory-bytes B] [--prefix P]\n";

int usage() { return platform::system::usageError(kUsage); }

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
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    char* end = nullptr;
    const long long number = std::strtoll(value.c_str(), &end, 10);
    const bool numeric = end != value.c_str() && *end == '\0' && number >= 0;
    if (option == "--dir") config.directory = value;
    else if (option == "--prefix") config.filePrefix = value;
    else if (option == "--compression") {
      if (!parseCompression(value, compression)) return usage();
    } else if (!numeric) return usage();
    else if (option == "--lines") lines = number;
    else if (option == "--rotation-bytes") config.rotationSizeBytes = number;
    else if (option == "--line-bytes") lineBytes = static_cast<size_t>(number);
    else if (option == "--max-files") config.maxNumberOfFiles = static_cast<int32_t>(number);
    else if (option == "--max-directory-bytes") config.maxDirectorySizeBytes = number;
    else return usage();
  }
  if (config.directory.empty() || lines < 0 || config.filePrefix.empty()) return usage();

  platform::log::setStderrEnabled(false);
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
  for (const auto& entry : std::filesystem::directory_iterator(config.directory)) {
    std::printf("%s\n", entry.path().c_str());
  }
  return 0;
}
