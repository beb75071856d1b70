#include <benchmark/benchmark.h>

#include "platform/dispatch/Queue.h"
#include "platform/dispatch/Semaphore.h"

namespace platform::dispatch {
namespace {

// One task to a serial queue and the signal back.
void BM_AsyncRoundTrip(benchmark::State& state) {
  Queue queue = Queue::serial("com.lumaro.bench.async");
  Semaphore done;
  for (auto _ : state) {
    queue.async([&] { done.signal(); });
    done.wait();
  }
}
BENCHMARK(BM_AsyncRoundTrip);

void BM_SyncRoundTrip(benchmark::State& state) {
  Queue queue = Queue::serial("com.lumaro.bench.sync");
  int value = 0;
  for (auto _ : state) queue.sync([&] { ++value; });
  benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_SyncRoundTrip);

// Throughput of a burst of tasks on one serial queue.
void BM_AsyncBurst(benchmark::State& state) {
  Queue queue = Queue::serial("com.lumaro.bench.burst");
  int value = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) queue.async([&] { ++value; });
    queue.sync([] {});
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AsyncBurst);

}  // namespace
}  // namespace platform::dispatch

BENCHMARK_MAIN();
