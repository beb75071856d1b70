#include <benchmark/benchmark.h>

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

// For scale: the same line formatted and written to a file sink.
void BM_LineWrittenToFile(benchmark::State& state) {
  setStderrEnabled(false);
  setFileSink("/dev/null");
  const Handle& general = handle("com.lumaro.bench", "general");
  const std::string argument(static_cast<size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    general.notice("#bench,epoch,%{public}s,%d,%{public}.3f,%{private}s", argument.c_str(), 42, 1.5, "secret");
  }
  setFileSink({});
  setStderrEnabled(true);
}
BENCHMARK(BM_LineWrittenToFile)->Arg(16)->Arg(4096);

}  // namespace
}  // namespace platform::log

BENCHMARK_MAIN();
