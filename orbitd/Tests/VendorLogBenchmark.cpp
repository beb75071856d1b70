// Vendor-log throughput (bytes of lines per second, through the logger's
// queue, compressor and file) against the raw compressor libraries, and
// against the C library's buffered file writes for uncompressed output, on
// the same lines in the same run. The ratios are printed at the end.

#include <lz4frame.h>
#include <lzma.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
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
  // Built on first use and kept for the process, so every benchmark is fed the same lines. The
  // noise starts from a fixed seed, which makes the text repeat from run to run as well.
  static const std::vector<std::string> all = [] {
    std::vector<std::string> out;
    uint32_t noise = 1;
    size_t total = 0;
    for (int i = 0; total < (4u << 20); ++i) {
      std::string line = "#meas,sv," + std::to_string(i % 32) + ",cn0," + std::to_string(30 + i % 17) + ",";
      for (int k = 0; k < 6; ++k) {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The shift below
        // drops the low bits, which repeat with short periods: the first step gives 1103527590,
        // and (1103527590 >> 12) % 100000 is 69415.
        noise = noise * 1103515245u + 12345u;
        line += std::to_string((noise >> 12) % 100000) + ",";
      }
      // Counts the newline that joined() adds, so total equals the size of the joined text. The
      // size has to be read before the line is moved away.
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
  // With 2^40 bytes per file and a little over 4 MiB per iteration, rotation would take about
  // 262,000 iterations of plain lines, so it stays out of the measurement.
  config.rotationSizeBytes = int64_t{1} << 40;
  config.maxDirectorySizeBytes = int64_t{1} << 40;
  config.maxNumberOfFiles = 2;
  config.levelMask = 0b1111110;
  VendorLogger::Services services;
  services.compression = algorithm;
  // One logger for the run, as in the daemon; each iteration ends when its
  // lines are in the file (flush() waits for the queue).
  VendorLogger logger(config, services);
  for (auto _ : state) {
    for (const auto& line : lines()) logger.log(static_cast<GnssHal::LogLevel>(4), line);
    logger.flush();
  }
  logger.prepareForTermination();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * joined().size()));
}

void rawLibrary(benchmark::State& state, Algorithm algorithm) {
  const std::string& input = joined();
  // One buffer for all iterations, about 7 MiB for the 4 MiB input, keeps allocation out of the
  // timing and leaves room even for data that does not shrink.
  std::vector<uint8_t> output(input.size() + input.size() / 2 + (1 << 20));
  for (auto _ : state) {
    size_t produced = 0;
    if (algorithm == Algorithm::kLz4) {
      LZ4F_preferences_t preferences{};
      preferences.frameInfo.blockSizeID = LZ4F_max64KB;
      preferences.frameInfo.contentChecksumFlag = LZ4F_contentChecksumEnabled;
      produced = LZ4F_compressFrame(output.data(), output.size(), input.data(), input.size(), &preferences);
    } else if (algorithm == Algorithm::kZlib) {
      // compress2 reads the capacity from size and overwrites it with the compressed length, so it
      // is set anew in each iteration.
      uLongf size = static_cast<uLongf>(output.size());
      compress2(output.data(), &size, reinterpret_cast<const Bytef*>(input.data()), input.size(), Z_DEFAULT_COMPRESSION);
      produced = size;
    } else {
      // produced is the encoder's write position as well as its result, so it has to be 0 on
      // entry. Every algorithm other than the two above ends up here.
      lzma_easy_buffer_encode(LZMA_PRESET_DEFAULT, LZMA_CHECK_CRC64, nullptr,
                              reinterpret_cast<const uint8_t*>(input.data()), input.size(), output.data(), &produced,
                              output.size());
    }
    benchmark::DoNotOptimize(produced);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

// What a program writing the lines itself costs: one buffered write per
// line into an open file, flushed at the end of each iteration.
void rawFile(benchmark::State& state) {
  TempDirectory directory;
  FILE* file = std::fopen((directory / "raw.log").c_str(), "wb");
  if (file == nullptr) {
    // The early return leaves out SetBytesProcessed, so this run gets no rate and printRatios()
    // skips its pair.
    state.SkipWithError("cannot open");
    return;
  }
  for (auto _ : state) {
    for (const auto& line : lines()) {
      std::fwrite(line.data(), 1, line.size(), file);
      std::fputc('\n', file);
    }
    std::fflush(file);
  }
  std::fclose(file);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * joined().size()));
}

// Wall time counts work done outside the benchmark's own thread, which its CPU time would miss.
// UseRealTime() also appends /real_time to the name, and the table in printRatios() looks runs up
// by that full name.
BENCHMARK_CAPTURE(throughVendorLogger, uncompressed, std::nullopt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(rawFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(throughVendorLogger, lz4, Algorithm::kLz4)->Unit(benchmark::kMillisecond)->UseRealTime();
// Compression runs in the calling thread here, so the default CPU time covers it and the name gets
// no suffix.
BENCHMARK_CAPTURE(rawLibrary, lz4, Algorithm::kLz4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(throughVendorLogger, zlib, Algorithm::kZlib)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(rawLibrary, zlib, Algorithm::kZlib)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(throughVendorLogger, lzma, Algorithm::kLzma)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(rawLibrary, lzma, Algorithm::kLzma)->Unit(benchmark::kMillisecond);

// Keeps each run's throughput for the ratios.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto found = run.counters.find("bytes_per_second");
      if (found != run.counters.end()) fRates[run.benchmark_name()] = found->second.value;
    }
  }

  void printRatios() const {
    struct Pair {
      const char* label;
      const char* logger;
      const char* raw;
      double target;  // 0: no target
    };
    const Pair pairs[] = {
        {"uncompressed", "throughVendorLogger/uncompressed/real_time", "rawFile/real_time", 2},
        {"lz4", "throughVendorLogger/lz4/real_time", "rawLibrary/lz4", 2},
        {"zlib", "throughVendorLogger/zlib/real_time", "rawLibrary/zlib", 0},
        {"lzma", "throughVendorLogger/lzma/real_time", "rawLibrary/lzma", 0},
    };
    std::printf("vendor log: raw throughput / logger throughput on the same lines\n");
    for (const Pair& pair : pairs) {
      const auto logger = fRates.find(pair.logger);
      const auto raw = fRates.find(pair.raw);
      // A pair is left out when a filter kept either run from happening, and a zero rate never
      // becomes a divisor.
      if (logger == fRates.end() || raw == fRates.end() || logger->second <= 0) continue;
      // Above 1 the logger is the slower: 800 MiB/s raw against 500 through the logger gives 1.60,
      // which meets a target of 2; 1200 against 500 gives 2.40 and is printed as MISSED.
      const double ratio = raw->second / logger->second;
      std::printf("  %-13s logger %8.1f MiB/s  raw %8.1f MiB/s  ratio %5.2f", pair.label,
                  logger->second / 1048576, raw->second / 1048576, ratio);
      if (pair.target > 0) std::printf("  (target <= %.0f: %s)", pair.target, ratio <= pair.target ? "met" : "MISSED");
      std::printf("\n");
    }
  }

 private:
  std::map<std::string, double> fRates;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The rates exist only once the runs have been reported. A missed target is printed but does not
  // change the exit code.
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
