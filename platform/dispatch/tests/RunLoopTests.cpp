#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/dispatch/Queue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Semaphore.h"
#include "platform/dispatch/Timer.h"
#include "platform/dispatch/VirtualClock.h"

namespace platform::dispatch {
namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kSecond = 1'000'000'000;
constexpr uint64_t kPatience = 30 * kSecond;

// Every test runs on the main thread, which owns the run loop.

TEST(RunLoop, SliceRunsMainQueueTasksAndEndsWhenItsTimeIsUp) {
  int ran = 0;
  bool onMain = false;
  Queue::main().async([&] { ++ran; onMain = Queue::main().isCurrent(); });
  Queue::main().async([&] { ++ran; });
  // A handled task does not end the slice.
  EXPECT_EQ(runloop::runFor(20 * kMs), runloop::Result::kTimedOut);
  EXPECT_EQ(ran, 2);
  EXPECT_TRUE(onMain);
}

TEST(RunLoop, StopFromATaskOrAnotherThreadEndsTheRun) {
  Queue::main().async([] { runloop::stop(); });
  runloop::runForever();  // returns only because of the stop

  std::thread stopper([] { runloop::stop(); });
  EXPECT_EQ(runloop::runFor(kPatience), runloop::Result::kStopped);
  stopper.join();

  // A stop while nothing runs ends the next run at once, once.
  runloop::stop();
  EXPECT_EQ(runloop::runFor(kPatience), runloop::Result::kStopped);
  EXPECT_EQ(runloop::runFor(1 * kMs), runloop::Result::kTimedOut);
}

TEST(RunLoop, OtherThreadsSyncOntoTheMainQueueWhileItRuns) {
  std::atomic<bool> ranOnMain{false};
  Queue queue = Queue::serial("com.lumaro.test.to-main");
  queue.async([&] {
    Queue::main().sync([&] { ranOnMain = Queue::main().isCurrent() && !queue.isCurrent(); });
    runloop::stop();
  });
  EXPECT_EQ(runloop::runFor(kPatience), runloop::Result::kStopped);
  EXPECT_TRUE(ranOnMain.load());
}

TEST(RunLoop, NestedRunInsideAMainQueueTask) {
  int inner = 0;
  Queue::main().async([&] {
    Queue::main().async([&] { ++inner; runloop::stop(); });
    EXPECT_EQ(runloop::runFor(kPatience), runloop::Result::kStopped);
    runloop::stop();
  });
  EXPECT_EQ(runloop::runFor(kPatience), runloop::Result::kStopped);
  EXPECT_EQ(inner, 1);
}

TEST(RunLoop, VirtualClockRunsMainQueueTimersOnTheMainThread) {
  VirtualClock clock;
  int runs = 0;
  Timer timer(Queue::main(), [&] {
    EXPECT_TRUE(Queue::main().isCurrent());
    ++runs;
  });
  timer.setTimer(fromNow(15 * kSecond), 15 * kSecond, 0);
  timer.resume();
  Queue::main().after(20 * kSecond, [&] { ++runs; });
  EXPECT_EQ(clock.advance(45 * kSecond), 4u);
  EXPECT_EQ(runs, 4);
}

TEST(RunLoop, RealTimeTimerOnTheMainQueue) {
  int runs = 0;
  Timer timer(Queue::main(), [&] {
    if (++runs == 2) runloop::stop();
  });
  timer.setTimer(fromNow(1 * kMs), 1 * kMs, 0);
  timer.resume();
  EXPECT_EQ(runloop::runFor(kPatience), runloop::Result::kStopped);
  EXPECT_EQ(runs, 2);
}

TEST(RunLoopDeathTest, SyncOntoTheMainQueueFromTheMainThreadIsAnAssertionFailure) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(Queue::main().sync([] {}), "assertion failure in sync");
  EXPECT_DEATH(Queue::global().sync([] { Queue::main().sync([] {}); }), "assertion failure in sync");
}

}  // namespace
}  // namespace platform::dispatch
