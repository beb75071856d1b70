#pragma once

#include <atomic>
#include <cstdint>

namespace consentd {

// What keeps the daemon from its idle exit: open client connections and
// tasks started for clients or pushes that have not finished. Counters
// only; any thread.
class DaemonActivity {
 public:
  static void begin() {
    counter().fetch_add(1);
    epochCounter().fetch_add(1);
  }
  static void end() { counter().fetch_sub(1); }
  static bool isIdle() { return counter().load() == 0; }
  // Grows with every begin(): an unchanged epoch means nothing started.
  static uint64_t epoch() { return epochCounter().load(); }

 private:
  static std::atomic<int64_t>& counter() {
    static std::atomic<int64_t> value{0};
    return value;
  }
  static std::atomic<uint64_t>& epochCounter() {
    static std::atomic<uint64_t> value{0};
    return value;
  }
};

}  // namespace consentd
