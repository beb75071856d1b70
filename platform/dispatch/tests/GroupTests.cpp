/*
 * Tests that a Group notifies and releases its waiters only once enters and leaves balance, that
 * waits time out before that, and that an unmatched leave asserts. Semaphores and empty syncs make
 * the asynchronous results observable.
 */
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dispatch/Group.h"
#include "platform/dispatch/Semaphore.h"

namespace platform::dispatch {
namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kPatience = 30'000'000'000;

TEST(Group, NotifyRunsOnceTheLastWorkHasLeft) {
  Queue queue = Queue::serial("com.lumaro.test.group");
  Group group;
  std::vector<std::string> seen;  // touched only on the queue
  group.enter();
  group.enter();
  group.notify(queue, [&] { seen.push_back("first"); });
  group.notify(queue, [&] { seen.push_back("second"); });
  group.leave();
  // The empty sync returns after everything queued earlier on this serial queue, so a notification
  // sent too early would show up in seen.
  queue.sync([] {});
  EXPECT_TRUE(seen.empty());
  group.leave();
  queue.sync([] {});
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));

  // An empty group notifies at once; a notification is used only once.
  group.notify(queue, [&] { seen.push_back("empty"); });
  // Emptying the group a second time must not repeat the notifications already delivered.
  group.enter();
  group.leave();
  queue.sync([] {});
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "empty"}));
}

TEST(Group, WaitReturnsWhenAllAsyncWorkHasRun) {
  Group group;
  std::atomic<int> done{0};
  for (int i = 0; i < 16; ++i) group.async(Queue::global(), [&] { ++done; });
  ASSERT_TRUE(group.wait(kPatience));
  EXPECT_EQ(done.load(), 16);
  // With no work left, even a zero timeout succeeds.
  EXPECT_TRUE(group.wait(0));
}

TEST(Group, WaitTimesOutWhileWorkIsInFlight) {
  Group group;
  group.enter();
  EXPECT_FALSE(group.wait(0));
  EXPECT_FALSE(group.wait(1 * kMs));
  Semaphore notified;
  group.notify(Queue::global(), [&] { notified.signal(); });
  // The notification runs on another queue, so the group's wait alone does not prove it ran; the
  // semaphore does.
  group.leave();
  EXPECT_TRUE(group.wait());
  EXPECT_TRUE(notified.wait(kPatience));
}

TEST(GroupDeathTest, LeaveWithoutEnterIsAnAssertionFailure) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Group group;
  EXPECT_DEATH(group.leave(), "assertion failure in leave");
}

}  // namespace
}  // namespace platform::dispatch
