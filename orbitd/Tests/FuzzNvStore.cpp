// libFuzzer target: arbitrary bytes as the non-volatile store file
// (NvStoreFuzzTarget.h). Run: build/bench/orbitd_fuzz_nvstore -max_total_time=60
// (clang builds).

#include "orbitd/Tests/NvStoreFuzzTarget.h"
#include "platform/log/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NvStoreFuzzTarget* target = [] {
    platform::log::setStderrEnabled(false);
    return new NvStoreFuzzTarget();
  }();
  target->run(data, size);
  return 0;
}
