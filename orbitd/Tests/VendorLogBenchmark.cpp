// Vendor-log throughput (bytes of lines per second, through the logger's
// queue, compressor and file) against the raw compressor libraries on the
// same lines in the same run.

#include <lz4frame.h>
#include <lzma.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "orbitd/Sources/Daemon/VendorLogger.h"
#include "orbitd/Tests/TempDirectory.h"
#include "platform/log/Log.h"

namespace {

using Algorithm = VendorLogCompressor::Algorithm;

// About 4 MiB of engine-like lines.
const std::vector<std::string>& lines() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> out;
    uint32_t noise = 1;
    size_t total = 0;
    for (int i = 0; total < (4u << 20); ++i) {
      std::string line = "#meas,sv," + std::to_string(i % 32) + ",cn0," + std::to_string(30 + i % 17) + ",";
      for (int k = 0; k < 6; ++k) {
        noise = noise * 1103515245u + 12345u;
        line += std::to_string((noise >> 12) % 100000) + ",";
      }
      total += line.size() + 1;
      out.push_back(std::move(line));
    }
    return out;
  }();
  return all;
}

const std::string& joined() {
  static const std::string text = [] {
    std::string out;
    for (const auto& line : lines()) out += line + "\n";
    return out;
  }();
  return text;
}

void throughVendorLogger(benchmark::State& state, std::optional<Algorithm> algorithm) {
  platform::log::setStderrEnabled(false);
  TempDirectory directory;
  VendorLogger::Config config;
  config.filePrefix = "orbitd";
  config.activeTag = std::string(1, 'o');
  config.extension = "log";
  config.directory = (directory / "logs").string();
  config.retentionSeconds = 3600;
  config.rotationSizeBytes = int64_t{1} << 40;
  config.maxDirectorySizeBytes = int64_t{1} << 40;
  config.maxNumberOfFiles = 2;
  config.levelMask = 0b1111110;
  VendorLogger::Services services;
  services.compression = algorithm;
  for (auto _ : state) {
    VendorLogger logger(config, services);
    for (const auto& line : lines()) logger.log(static_cast<GnssHal::LogLevel>(4), line);
    logger.prepareForTermination();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * joined().size()));
}

void rawLibrary(benchmark::State& state, Algorithm algorithm) {
  const std::string& input = joined();
  std::vector<uint8_t> output(input.size() + input.size() / 2 + (1 << 20));
  for (auto _ : state) {
    size_t produced = 0;
    if (algorithm == Algorithm::kLz4) {
      LZ4F_preferences_t preferences{};
      preferences.frameInfo.blockSizeID = LZ4F_max64KB;
      preferences.frameInfo.contentChecksumFlag = LZ4F_contentChecksumEnabled;
      produced = LZ4F_compressFrame(output.data(), output.size(), input.data(), input.size(), &preferences);
    } else if (algorithm == Algorithm::kZlib) {
      uLongf size = static_cast<uLongf>(output.size());
      compress2(output.data(), &size, reinterpret_cast<const Bytef*>(input.data()), input.size(), Z_DEFAULT_COMPRESSION);
      produced = size;
    } else {
      lzma_easy_buffer_encode(LZMA_PRESET_DEFAULT, LZMA_CHECK_CRC64, nullptr,
                              reinterpret_cast<const uint8_t*>(input.data()), input.size(), output.data(), &produced,
                              output.size());
    }
    benchmark::DoNotOptimize(produced);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

BENCHMARK_CAPTURE(throughVendorLogger, uncompressed, std::nullopt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(throughVendorLogger, lz4, Algorithm::kLz4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(rawLibrary, lz4, Algorithm::kLz4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(throughVendorLogger, zlib, Algorithm::kZlib)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(rawLibrary, zlib, Algorithm::kZlib)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(throughVendorLogger, lzma, Algorithm::kLzma)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(rawLibrary, lzma, Algorithm::kLzma)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
