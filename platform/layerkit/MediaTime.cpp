/*
 * Supplies the media clock and a time-ordered queue of main-thread work that is measured against
 * it.
 */
#include "platform/layerkit/MediaTime.h"

#include <time.h>

#include <atomic>
#include <map>
#include <utility>

namespace zq {
namespace {

std::atomic<bool> gManual{false};
std::atomic<double> gManualNow{0};

struct Pending {
  std::multimap<double, std::function<void()>> tasks;  // main thread only
};

Pending& pending() {
  static Pending p;
  return p;
}

}  // namespace

double ZQCurrentMediaTime() {
  if (gManual.load()) return gManualNow.load();
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

ManualMediaClock::ManualMediaClock(double start) {
  // The start time is stored before the switch, so a thread that sees manual mode also sees a
  // valid time.
  gManualNow.store(start);
  gManual.store(true);
}

ManualMediaClock::~ManualMediaClock() { gManual.store(false); }

double ManualMediaClock::now() const { return gManualNow.load(); }

void ManualMediaClock::set(double seconds) { gManualNow.store(seconds); }

void mainQueueAfter(uint64_t delayNs, std::function<void()> task) {
  if (!task) return;
  // The key is the due time: at 1000 s a delay of 500000000 ns gives 1000.5. Tasks with equal
  // times keep their insertion order.
  pending().tasks.emplace(ZQCurrentMediaTime() + static_cast<double>(delayNs) / 1e9, std::move(task));
}

size_t runDueMainWork() {
  size_t ran = 0;
  auto& tasks = pending().tasks;
  while (!tasks.empty() && tasks.begin()->first <= ZQCurrentMediaTime()) {
    // The task is taken out of the queue before it runs, because it may schedule more work or
    // query the pending count.
    auto task = std::move(tasks.begin()->second);
    tasks.erase(tasks.begin());
    task();
    ++ran;
  }
  return ran;
}

size_t pendingMainWork() { return pending().tasks.size(); }

}  // namespace zq
