// A read of one small key from a large dictionary domain (about 1.4 MB on
// disk), through the exported function, against the same read through a
// store made for the call, which parses the whole file each time.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/prefs/Domains.h"
#include "platform/prefs/Store.h"
#include "services/lexicond/SharedPreferences.h"

namespace {

// A temporary system root holding the large domain, made once.
struct LargeDomain {
  LargeDomain() {
    char pattern[] = "/tmp/lexicond-bench-XXXXXX";
    root = ::mkdtemp(pattern);
    ::setenv("LUMARO_ROOT", root.c_str(), 1);
    platform::Array big;
    for (int i = 0; i < 20000; ++i) big.push_back(platform::Value(std::string(60, char('a' + i % 26))));
    NXVUpdateSharedPreferenceValue("Big", platform::Value(std::move(big)));
    NXVUpdateSharedPreferenceValue("k", platform::Value("small"));
    // A file younger than a few seconds is read again at each look, since
    // file times are coarse: let it age.
    ::sleep(3);
  }
  ~LargeDomain() { std::filesystem::remove_all(root); }
  std::filesystem::path root;
};

LargeDomain& domain() {
  static LargeDomain made;
  return made;
}

void BM_ReadThroughTheService(benchmark::State& state) {
  domain();
  for (auto _ : state) benchmark::DoNotOptimize(NXVCopySharedPreferenceValue("k", 0, nullptr));
}
BENCHMARK(BM_ReadThroughTheService)->Unit(benchmark::kMicrosecond);

void BM_ReadThroughAStoreMadeForTheCall(benchmark::State& state) {
  domain();
  for (auto _ : state) {
    platform::prefs::Store store{std::string(kNXVSharedPreferenceDomain)};
    benchmark::DoNotOptimize(store.value("k"));
  }
}
BENCHMARK(BM_ReadThroughAStoreMadeForTheCall)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
