// libFuzzer target: arbitrary bytes as the "orbitdRequest" data through
// parsing and dispatch against the simulated engine (RequestFuzzTarget.h).
// Run: build/bench/orbitd_fuzz_request -max_total_time=60 (clang builds).

#include <cstdlib>

#include "orbitd/Tests/RequestFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static RequestFuzzTarget* target = [] {
    const char* dir = std::getenv("LUMARO_LIB_DIR");
    return new RequestFuzzTarget(dir ? dir : ORBITD_TEST_LIB_DIR);
  }();
  target->run(data, size);
  return 0;
}
