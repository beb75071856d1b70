#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/log/Log.h"

namespace platform::log {
namespace {

// A debug line while no sink takes debug lines: standard error without the
// debug switch, no file, no capture.
void BM_DebugLineNoSinkTakes(benchmark::State& state) {
  setStderrEnabled(true);
  setFileSink({});
  const Handle& general = handle("com.lumaro.bench", "general");
  const std::string argument(static_cast<size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    general.debug("#bench,epoch,%{public}s,%d,%{public}.3f,%{private}s", argument.c_str(), 42, 1.5, "secret");
  }
}
BENCHMARK(BM_DebugLineNoSinkTakes)->Arg(16)->Arg(4096);

// For scale: the same line formatted and written to a file sink, a real
// file in a temporary folder (the sink takes regular files only); the
// bytes it ended with show that the lines were written.
void BM_LineWrittenToFile(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "lumaro-log-bench.XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("cannot make a temporary folder");
    return;
  }
  const std::filesystem::path file = std::filesystem::path(folder) / "bench.log";
  setStderrEnabled(false);
  setFileSink(file);
  const Handle& general = handle("com.lumaro.bench", "general");
  const std::string argument(static_cast<size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    general.notice("#bench,epoch,%{public}s,%d,%{public}.3f,%{private}s", argument.c_str(), 42, 1.5, "secret");
  }
  setFileSink({});
  setStderrEnabled(true);
  std::error_code error;
  const auto bytes = std::filesystem::file_size(file, error);
  state.counters["file_bytes"] = error ? 0 : static_cast<double>(bytes);
  if (error || bytes == 0) state.SkipWithError(("nothing was written to " + file.string()).c_str());
  std::filesystem::remove_all(folder, error);
}
// A fixed count keeps the file small (about 85 MB at most, removed after).
BENCHMARK(BM_LineWrittenToFile)->Arg(16)->Arg(4096)->Iterations(20000);

}  // namespace
}  // namespace platform::log

BENCHMARK_MAIN();
