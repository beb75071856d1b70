// The PVTM hand-off from the engine's thread to the device queue.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "orbitd/Sources/Daemon/PvtmHandoff.h"

namespace {

std::unique_ptr<gnss::Fix> fixAt(uint64_t gpsNanoseconds) {
  auto fix = std::make_unique<gnss::Fix>();
  fix->gpsNanoseconds = gpsNanoseconds;
  return fix;
}

}  // namespace

// Each task takes its own epoch, in order with the queue's other tasks.
TEST(PvtmHandoffTest, EpochsReachTheHandlerInOrderAmongTheQueuesOtherTasks) {
  auto queue = platform::dispatch::Queue::serial("orbitd.test.pvtm");
  std::vector<std::string> seen;  // touched only on the queue
  PvtmHandoff handoff(queue, [&](PvtmHandoff::Epoch& epoch) {
    seen.push_back("epoch " + std::to_string(epoch.fix->gpsNanoseconds) + " with " +
                   std::to_string(epoch.svInfo.size()));
  });
  for (uint64_t i = 1; i <= 3; ++i) {
    handoff.post(fixAt(i), nullptr, std::vector<gnss::SvInfo>(i), {}, nullptr, nullptr);
    queue.async([&seen, i] { seen.push_back("task " + std::to_string(i)); });
  }
  queue.sync([] {});
  EXPECT_EQ(seen, (std::vector<std::string>{"epoch 1 with 1", "task 1", "epoch 2 with 2", "task 2", "epoch 3 with 3",
                                            "task 3"}));
}

// The handler holds epoch 2 until released, so what the second post frees
// can only be epoch 1, and it is freed inside that post.
TEST(PvtmHandoffTest, AHandledEpochIsFreedByTheNextPost) {
  auto queue = platform::dispatch::Queue::serial("orbitd.test.pvtm");
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  PvtmHandoff handoff(queue, [&](PvtmHandoff::Epoch& epoch) {
    if (epoch.fix->gpsNanoseconds != 2) return;
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return release; });
  });
  handoff.post(fixAt(1), nullptr, {}, {}, nullptr, nullptr);
  queue.sync([] {});
  EXPECT_EQ(handoff.spentCount(), 1u);
  handoff.post(fixAt(2), nullptr, {}, {}, nullptr, nullptr);
  EXPECT_EQ(handoff.spentCount(), 0u);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  queue.sync([] {});
  EXPECT_EQ(handoff.spentCount(), 1u);
}
