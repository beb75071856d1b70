#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dispatch/Semaphore.h"
#include "platform/dispatch/Timer.h"
#include "platform/dispatch/VirtualClock.h"

namespace platform::dispatch {
namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kSecond = 1'000'000'000;
constexpr uint64_t kPatience = 30 * kSecond;

// Records, on the timers' queue, which timer fired at which virtual time.
struct Recorder {
  explicit Recorder(VirtualClock& clock) : clock(clock), start(clock.now()) {}
  Task mark(std::string name) {
    return [this, name] { fires.push_back(name + "@" + std::to_string((clock.now() - start) / kMs)); };
  }
  VirtualClock& clock;
  const uint64_t start;
  std::vector<std::string> fires;
};

TEST(Timer, OneShotFiresOnceAtItsTimeAndOnlyWhenResumed) {
  VirtualClock clock;
  Recorder recorder(clock);
  Queue queue = Queue::serial("com.lumaro.test.oneshot");
  Timer once(queue, recorder.mark("once"));
  Timer idle(queue, recorder.mark("idle"));  // given a time, never resumed
  Timer unset(queue, recorder.mark("unset"));  // resumed, never given a time
  once.setTimer(fromNow(2 * kSecond), 0, kSecond / 2);
  idle.setTimer(fromNow(1 * kSecond), 0, 0);
  once.resume();
  unset.resume();

  EXPECT_EQ(clock.advance(2 * kSecond - 1), 0u);
  EXPECT_EQ(clock.advance(1), 1u);
  EXPECT_EQ(clock.advance(60 * kSecond), 0u);
  queue.sync([] {});
  EXPECT_EQ(recorder.fires, (std::vector<std::string>{"once@2000"}));

  // A one-shot timer may be given a new time.
  once.setTimer(fromNow(kSecond), 0, 0);
  EXPECT_EQ(clock.advance(kSecond), 1u);
  EXPECT_FALSE(once.isCancelled());
}

TEST(Timer, RepeatingTimersFireAtEveryPeriodInOrder) {
  VirtualClock clock;
  Recorder recorder(clock);
  Queue queue = Queue::serial("com.lumaro.test.repeat");
  Timer fast(queue, recorder.mark("fast"));
  Timer slow(queue, recorder.mark("slow"));
  fast.setTimer(fromNow(10 * kSecond), 10 * kSecond, kSecond / 2);
  slow.setTimer(fromNow(25 * kSecond), 25 * kSecond, 5 * kSecond);
  fast.resume();
  slow.resume();

  EXPECT_EQ(clock.advance(50 * kSecond), 7u);
  queue.sync([] {});
  EXPECT_EQ(recorder.fires, (std::vector<std::string>{"fast@10000", "fast@20000", "slow@25000", "fast@30000",
                                                      "fast@40000", "slow@50000", "fast@50000"}));
}

TEST(Timer, WhatHandlersSetWithinTheSpanFiresInTheSameAdvance) {
  VirtualClock clock;
  Recorder recorder(clock);
  Queue queue = Queue::serial("com.lumaro.test.chain");
  Timer timer(queue, [&] {
    recorder.mark("timer")();
    queue.after(0, recorder.mark("now"));
    queue.after(2 * kSecond, recorder.mark("later"));
  });
  timer.setTimer(fromNow(kSecond), 0, 0);
  timer.resume();
  EXPECT_EQ(clock.advance(5 * kSecond), 3u);
  EXPECT_EQ(clock.now() - recorder.start, 5 * kSecond);
  queue.sync([] {});
  EXPECT_EQ(recorder.fires, (std::vector<std::string>{"timer@1000", "now@1000", "later@3000"}));
}

TEST(Timer, FiresMissedDuringAJumpAreMergedAndThePhaseIsKept) {
  VirtualClock clock;
  Recorder recorder(clock);
  Queue queue = Queue::serial("com.lumaro.test.sleep");
  Timer timer(queue, recorder.mark("t"));
  timer.setTimer(fromNow(10 * kSecond), 10 * kSecond, 0);
  timer.resume();

  clock.clock().sleep(35 * kSecond);  // the device slept through three fires
  EXPECT_EQ(clock.runDue(), 1u);
  EXPECT_EQ(clock.advance(5 * kSecond), 1u);
  queue.sync([] {});
  EXPECT_EQ(recorder.fires, (std::vector<std::string>{"t@35000", "t@40000"}));
}

TEST(Timer, RescheduleReplacesThePendingTime) {
  VirtualClock clock;
  Recorder recorder(clock);
  Queue queue = Queue::serial("com.lumaro.test.reschedule");
  Timer timer(queue, recorder.mark("t"));
  timer.setTimer(fromNow(3 * kSecond), 0, 0);
  timer.resume();
  clock.advance(2 * kSecond);
  timer.setTimer(fromNow(3 * kSecond), 0, 0);
  EXPECT_EQ(clock.advance(10 * kSecond), 1u);
  queue.sync([] {});
  EXPECT_EQ(recorder.fires, (std::vector<std::string>{"t@5000"}));
}

TEST(Timer, CancelInsideItsOwnHandlerStopsIt) {
  VirtualClock clock;
  Queue queue = Queue::serial("com.lumaro.test.self-cancel");
  int runs = 0;
  std::optional<Timer> timer;
  timer.emplace(queue, [&] {
    if (++runs == 3) timer->cancel();
  });
  timer->setTimer(fromNow(kSecond), kSecond, 0);
  timer->resume();
  EXPECT_EQ(clock.advance(10 * kSecond), 3u);
  EXPECT_TRUE(timer->isCancelled());

  // "Cancel it and forget it": the handler destroys its own timer.
  int forgetRuns = 0;
  std::optional<Timer> forgotten;
  forgotten.emplace(queue, [&] {
    ++forgetRuns;
    forgotten.reset();
  });
  forgotten->setTimer(fromNow(kSecond), kSecond, 0);
  forgotten->resume();
  EXPECT_EQ(clock.advance(10 * kSecond), 1u);
  queue.sync([] {});
  EXPECT_EQ(forgetRuns, 1);
  EXPECT_FALSE(forgotten.has_value());
}

TEST(Timer, CancelDropsAFireAlreadyQueued) {
  VirtualClock clock;
  Recorder recorder(clock);
  Queue queue = Queue::serial("com.lumaro.test.queued-cancel");
  // Both fall due at the same time and are queued together; the first,
  // set first, cancels the second before it starts.
  std::optional<Timer> second;
  Timer first(queue, [&] {
    recorder.fires.push_back("first");
    second->cancel();
  });
  second.emplace(queue, recorder.mark("second"));
  first.setTimer(fromNow(kSecond), 0, 0);
  second->setTimer(fromNow(kSecond), 0, 0);
  first.resume();
  second->resume();
  EXPECT_EQ(clock.advance(kSecond), 1u);
  queue.sync([] {});
  EXPECT_EQ(recorder.fires, (std::vector<std::string>{"first"}));
}

TEST(Timer, CancelFromAnotherThreadWhileTheHandlerRunsDoesNotWait) {
  // Real time: a 1 ms timer whose first run blocks until the test has
  // cancelled it. Fires that fall due meanwhile must not run afterwards.
  Queue queue = Queue::serial("com.lumaro.test.cross-cancel");
  Semaphore started, release;
  std::atomic<int> runs{0};
  Timer timer(queue, [&] {
    if (++runs == 1) {
      started.signal();
      release.wait();
    }
  });
  timer.setTimer(fromNow(0), 1 * kMs, 0);
  timer.resume();
  ASSERT_TRUE(started.wait(kPatience));
  timer.cancel();  // returns while the handler is still blocked
  EXPECT_TRUE(timer.isCancelled());
  release.signal();
  // The first sync runs after the blocked fire has ended, the second after
  // anything that fire might have queued.
  queue.sync([] {});
  queue.sync([] {});
  EXPECT_EQ(runs.load(), 1);
}

TEST(Timer, CancelFromAnotherThreadOnTheVirtualClock) {
  VirtualClock clock;
  Queue queue = Queue::serial("com.lumaro.test.virtual-cancel");
  Semaphore started, release;
  std::atomic<int> runs{0};
  Timer timer(queue, [&] {
    ++runs;
    started.signal();
    release.wait();
  });
  timer.setTimer(fromNow(kSecond), kSecond, 0);
  timer.resume();
  std::thread driver([&] { EXPECT_EQ(clock.advance(kSecond), 1u); });
  ASSERT_TRUE(started.wait(kPatience));
  timer.cancel();
  release.signal();
  driver.join();
  EXPECT_EQ(clock.advance(10 * kSecond), 0u);
  EXPECT_EQ(runs.load(), 1);
}

TEST(Timer, HandlerNeverRunsTwiceAtOnceOnAConcurrentQueue) {
  VirtualClock clock;
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> runs{0};
  Timer timer(Queue::global(), [&] {
    if (inside.fetch_add(1) != 0) ++overlaps;
    ++runs;
    inside.fetch_sub(1);
  });
  timer.setTimer(fromNow(kSecond), kSecond, 0);
  timer.resume();
  EXPECT_EQ(clock.advance(20 * kSecond), 20u);
  EXPECT_EQ(runs.load(), 20);
  EXPECT_EQ(overlaps.load(), 0);
}

TEST(Timer, DestroyingATimerCancelsIt) {
  VirtualClock clock;
  Queue queue = Queue::serial("com.lumaro.test.destroy");
  int runs = 0;
  {
    Timer timer(queue, [&] { ++runs; });
    timer.setTimer(fromNow(kSecond), kSecond, 0);
    timer.resume();
    EXPECT_EQ(clock.advance(kSecond), 1u);
  }
  EXPECT_EQ(clock.advance(10 * kSecond), 0u);
  EXPECT_EQ(runs, 1);

  Timer moved(queue, [&] { ++runs; });
  moved.setTimer(fromNow(kSecond), 0, 0);
  moved.resume();
  Timer target = std::move(moved);
  EXPECT_EQ(clock.advance(kSecond), 1u);
  EXPECT_EQ(runs, 2);
}

TEST(Timer, RepeatingTimerInRealTime) {
  Queue queue = Queue::serial("com.lumaro.test.real-repeat");
  Semaphore ticks;
  Timer timer(queue, [&] { ticks.signal(); });
  timer.setTimer(fromNow(1 * kMs), 1 * kMs, 0);
  timer.resume();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(ticks.wait(kPatience));
  timer.cancel();
}

}  // namespace
}  // namespace platform::dispatch
