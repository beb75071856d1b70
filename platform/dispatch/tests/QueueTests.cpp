#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dispatch/Once.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/Semaphore.h"
#include "platform/dispatch/VirtualClock.h"

namespace platform::dispatch {
namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kSecond = 1'000'000'000;
constexpr uint64_t kPatience = 30 * kSecond;  // a wait that only a fault can exhaust

TEST(Queue, SerialQueueRunsAsyncAndSyncInSubmissionOrder) {
  Queue queue = Queue::serial("com.lumaro.test.order");
  std::vector<int> seen;  // touched only on the queue, read after sync
  for (int i = 0; i < 100; ++i) queue.async([&seen, i] { seen.push_back(i); });
  queue.sync([&seen] { seen.push_back(100); });
  for (int i = 101; i < 200; ++i) queue.async([&seen, i] { seen.push_back(i); });
  queue.sync([] {});
  ASSERT_EQ(seen.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(seen[i], i);
}

TEST(Queue, SerialQueueNeverRunsTwoTasksAtOnce) {
  Queue queue = Queue::serial("com.lumaro.test.exclusive");
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::vector<std::thread> submitters;
  for (int t = 0; t < 4; ++t) {
    submitters.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        queue.async([&] {
          if (inside.fetch_add(1) != 0) ++overlaps;
          inside.fetch_sub(1);
        });
      }
    });
  }
  for (auto& t : submitters) t.join();
  queue.sync([] {});
  EXPECT_EQ(overlaps.load(), 0);
}

// Running in place: only on an idle serial queue, as that queue's task, and
// never beside or ahead of a task of its own.
TEST(Queue, RunIfIdleRunsHereOnlyWhenNothingOfTheQueueWaitsOrRuns) {
  Queue queue = Queue::serial("com.lumaro.test.inplace");
  bool current = false;
  EXPECT_TRUE(queue.runIfIdle([&] { current = queue.isCurrent(); }));
  EXPECT_TRUE(current);

  Semaphore started(0), release(0);
  std::vector<int> seen;  // touched only as the queue's tasks
  queue.async([&] {
    started.signal();
    release.wait(kPatience);
    seen.push_back(1);
  });
  ASSERT_TRUE(started.wait(kPatience));
  EXPECT_FALSE(queue.runIfIdle([&] { seen.push_back(99); }));  // one runs
  queue.async([&] { seen.push_back(2); });
  release.signal();
  // Queued behind the running one until the queue has drained.
  while (!queue.runIfIdle([&] { seen.push_back(3); })) std::this_thread::yield();
  queue.sync([] {});
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));

  EXPECT_FALSE(Queue::global().runIfIdle([] {}));
  EXPECT_FALSE(Queue::main().runIfIdle([] {}));
}

// A task run in place that throws, caught by the caller, leaves the queue
// free (a later task and a sync run) and the caller's thread no longer on it,
// also when it was nested inside a task of another queue.
TEST(Queue, RunIfIdleLeavesTheQueueUsableWhenItsTaskThrows) {
  Queue queue = Queue::serial("com.lumaro.test.throws");
  Queue outer = Queue::serial("com.lumaro.test.throws-outer");
  struct Thrown {};
  auto throwHere = [&] {
    bool thrown = false;
    try {
      queue.runIfIdle([] { throw Thrown{}; });
    } catch (const Thrown&) {
      thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_FALSE(queue.holdsCallingThread());
  };
  throwHere();
  outer.sync([&] {
    throwHere();
    EXPECT_TRUE(outer.isCurrent());
    EXPECT_TRUE(outer.holdsCallingThread());
  });
  // The queue takes work again: an async task runs, and a sync from here
  // (which asserts when the thread still seems to run the queue) returns.
  Semaphore ran(0);
  queue.async([&] { ran.signal(); });
  EXPECT_TRUE(ran.wait(kPatience));
  std::atomic<bool> synced{false};
  std::thread syncer([&] {
    queue.sync([] {});
    synced = true;
    ran.signal();
  });
  EXPECT_TRUE(ran.wait(kPatience)) << "a sync onto the queue hangs after a task threw";
  if (synced) {
    syncer.join();
  } else {
    syncer.detach();
  }
}

// "Runs on this queue" at any depth: the queue whose task runs a nested
// runIfIdle of another queue still holds the thread, though only the inner
// one is current.
TEST(Queue, HoldsCallingThreadSeesEveryQueueOfTheThreadsStack) {
  Queue a = Queue::serial("com.lumaro.test.stack-a");
  Queue b = Queue::serial("com.lumaro.test.stack-b");
  EXPECT_FALSE(a.holdsCallingThread());
  a.sync([&] {
    EXPECT_TRUE(a.holdsCallingThread());
    EXPECT_FALSE(b.holdsCallingThread());
    EXPECT_TRUE(b.runIfIdle([&] {
      EXPECT_TRUE(b.isCurrent());
      EXPECT_FALSE(a.isCurrent());
      EXPECT_TRUE(a.holdsCallingThread());
      EXPECT_TRUE(b.holdsCallingThread());
    }));
    EXPECT_FALSE(b.holdsCallingThread());
  });
  EXPECT_FALSE(Queue::global().holdsCallingThread());
  EXPECT_TRUE(Queue::main().holdsCallingThread());  // the test body runs on the main thread
}

// A producer can tell whether more of its queue's tasks wait behind it.
TEST(Queue, CurrentHasWaitingTasksSeesTheTasksBehindTheRunningOne) {
  EXPECT_FALSE(Queue::currentHasWaitingTasks());  // outside any queue
  Queue queue = Queue::serial("com.lumaro.test.backlog");
  Semaphore started(0), release(0), done(0);
  std::vector<bool> seen;  // read once `done` is signalled
  queue.async([&] {
    started.signal();
    release.wait(kPatience);
    seen.push_back(Queue::currentHasWaitingTasks());
  });
  ASSERT_TRUE(started.wait(kPatience));
  queue.async([&] {
    seen.push_back(Queue::currentHasWaitingTasks());
    done.signal();
  });
  release.signal();
  ASSERT_TRUE(done.wait(kPatience));
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  // In place (once the last task has finished): nothing waits behind.
  bool inPlace = true;
  while (!queue.runIfIdle([&] { inPlace = Queue::currentHasWaitingTasks(); })) std::this_thread::yield();
  EXPECT_FALSE(inPlace);
}


TEST(Queue, SyncFromAnotherQueueCompletes) {
  Queue a = Queue::serial("com.lumaro.test.a");
  Queue b = Queue::serial("com.lumaro.test.b");
  int value = 0;
  // a waits for b, which itself waits for the global queue.
  a.sync([&] {
    b.sync([&] { Queue::global().sync([&] { value = 7; }); });
    EXPECT_EQ(value, 7);
  });
  EXPECT_EQ(value, 7);
}

TEST(QueueDeathTest, SyncOntoTheCurrentQueueIsAnAssertionFailure) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Queue queue = Queue::serial("com.lumaro.test.self");
  EXPECT_DEATH(queue.sync([&] { queue.sync([] {}); }), "assertion failure in sync");
  // A global queue's sync runs on the caller's thread, so this is the same.
  EXPECT_DEATH(queue.sync([&] { Queue::global().sync([&] { queue.sync([] {}); }); }),
               "assertion failure in sync");
  // Also when the caller's task runs in place, nested inside a task of the
  // queue it syncs back onto.
  Queue inner = Queue::serial("com.lumaro.test.nested");
  EXPECT_DEATH(queue.sync([&] { inner.runIfIdle([&] { queue.sync([] {}); }); }),
               "assertion failure in sync");
}

TEST(Queue, IsCurrentNamesTheQueueRunningTheCaller) {
  Queue a = Queue::serial("com.lumaro.test.current-a");
  Queue b = Queue::serial("com.lumaro.test.current-b");
  EXPECT_FALSE(a.isCurrent());
  EXPECT_TRUE(Queue::main().isCurrent());  // the test body runs on the main thread
  a.sync([&] {
    EXPECT_TRUE(a.isCurrent());
    EXPECT_FALSE(b.isCurrent());
    EXPECT_FALSE(Queue::main().isCurrent());
    b.sync([&] {
      EXPECT_TRUE(b.isCurrent());
      EXPECT_FALSE(a.isCurrent());
    });
  });
  Queue::global().sync([&] {
    EXPECT_TRUE(Queue::global().isCurrent());
    EXPECT_FALSE(Queue::main().isCurrent());
    EXPECT_FALSE(Queue::global(Qos::kUtility).isCurrent());
  });
  EXPECT_EQ(a, Queue(a));
  EXPECT_FALSE(a == b);
  EXPECT_EQ(a.label(), "com.lumaro.test.current-a");
  EXPECT_TRUE(a.isSerial());
  EXPECT_FALSE(Queue::global().isSerial());
}

TEST(Queue, GlobalQueueRunsTasksAtTheSameTime) {
  // Each task waits for the other: only concurrent tasks can both finish.
  Semaphore first, second, done;
  Queue global = Queue::global();
  global.async([&] {
    first.signal();
    EXPECT_TRUE(second.wait(kPatience));
    done.signal();
  });
  global.async([&] {
    second.signal();
    EXPECT_TRUE(first.wait(kPatience));
    done.signal();
  });
  EXPECT_TRUE(done.wait(kPatience));
  EXPECT_TRUE(done.wait(kPatience));
}

TEST(Queue, QueueOutlivesItsLastHandleUntilItsTasksHaveRun) {
  Semaphore release, finished;
  std::atomic<int> ran{0};
  {
    Queue queue = Queue::serial("com.lumaro.test.orphan");
    queue.async([&] { release.wait(); ++ran; });
    queue.async([&] { ++ran; finished.signal(); });
  }
  release.signal();
  ASSERT_TRUE(finished.wait(kPatience));
  EXPECT_EQ(ran.load(), 2);

  // The last handle may also go inside one of the queue's own tasks.
  std::optional<Queue> holder = Queue::serial("com.lumaro.test.self-release");
  Queue& inner = *holder;
  inner.async([&holder, &finished] {
    holder.reset();
    finished.signal();
  });
  EXPECT_TRUE(finished.wait(kPatience));
}

TEST(Queue, RunIfIdleKeepsTheQueueWhileItsTaskDropsTheLastHandle) {
  // On a thread of its own, so that a deadlock fails the test instead of
  // hanging it.
  Semaphore finished;
  std::atomic<bool> ran{false};
  std::thread([&] {
    std::optional<Queue> holder = Queue::serial("com.lumaro.test.in-place-release");
    Queue& queue = *holder;
    ran = queue.runIfIdle([&] { holder.reset(); });
    finished.signal();
  }).detach();
  ASSERT_TRUE(finished.wait(kPatience)) << "the queue's destructor waits for the task that dropped it";
  EXPECT_TRUE(ran.load());
}

TEST(Queue, EnqueueLeavesAQueueItsTaskFreesAlone) {
  // The second task drops the last handle and may run before async()
  // returns; async() must not touch the queue then (seen by the sanitizers).
  for (int i = 0; i < 1000; ++i) {
    auto holder = std::make_shared<std::optional<Queue>>(Queue::serial("com.lumaro.test.last"));
    Semaphore done;
    Queue& queue = **holder;
    queue.async([] {});
    queue.async([holder, &done] {
      holder->reset();
      done.signal();
    });
    ASSERT_TRUE(done.wait(kPatience));
  }
}

TEST(Queue, AttributesAcceptRelativePrioritiesFromMinus15To0) {
  struct Case {
    int relativePriority;
    bool valid;
  };
  for (const Case& c : std::vector<Case>{{0, true}, {-1, true}, {-15, true}, {1, false}, {-16, false}}) {
    SCOPED_TRACE(c.relativePriority);
    auto attributes = QueueAttributes::make(Qos::kUserInitiated, c.relativePriority);
    ASSERT_EQ(attributes.has_value(), c.valid);
    if (c.valid) {
      EXPECT_EQ(attributes->relativePriority, c.relativePriority);
    }
  }
}

TEST(Queue, NicenessFollowsClassAndRelativePriority) {
  struct Case {
    Qos qos;
    int relativePriority;
    int nice;
  };
  for (const Case& c : std::vector<Case>{{Qos::kDefault, 0, 0},
                                         {Qos::kDefault, -1, 1},
                                         {Qos::kDefault, -15, 4},
                                         {Qos::kUserInteractive, 0, -10},
                                         {Qos::kUserInitiated, -1, -4},
                                         {Qos::kUtility, 0, 5},
                                         {Qos::kBackground, -15, 14}}) {
    SCOPED_TRACE(qosName(c.qos));
    SCOPED_TRACE(c.relativePriority);
    EXPECT_EQ(niceFor(c.qos, c.relativePriority), c.nice);
  }

  // Lowering a thread's priority is always allowed; raising it may be
  // refused (root may, and so may a user the nice limit lets), and the queue
  // then runs at the niceness it inherited. What this process may do is
  // asked on a scratch thread, so the test holds from any starting niceness.
  const int inherited = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  auto reachable = [inherited](int nice) {
    if (nice >= inherited) return true;
    bool allowed = false;
    std::thread([&] { allowed = setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) == 0; }).join();
    return allowed;
  };
  struct Run {
    Qos qos;
    int relativePriority;
    const char* label;
  };
  for (const Run& run : std::vector<Run>{{Qos::kUtility, -15, "com.lumaro.test.nice"},
                                         {Qos::kUserInteractive, 0, "com.lumaro.test.urgent"}}) {
    SCOPED_TRACE(run.label);
    const int wanted = niceFor(run.qos, run.relativePriority);
    int observed = 100;
    Queue::serial(run.label, QueueAttributes::make(run.qos, run.relativePriority)).sync([&] {
      observed = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    });
    EXPECT_EQ(observed, reachable(wanted) ? wanted : inherited);
  }
}

TEST(Queue, AfterRunsTheTaskOnceItsDelayHasPassed) {
  VirtualClock clock;
  Queue queue = Queue::serial("com.lumaro.test.after");
  std::vector<uint64_t> at;  // continuous time seen by each task
  const uint64_t start = clock.now();
  queue.after(5 * kSecond, [&] { at.push_back(clock.now() - start); });
  queue.after(2 * kSecond, [&] { at.push_back(clock.now() - start); });
  queue.after(0, [&] { at.push_back(clock.now() - start); });

  EXPECT_EQ(clock.advance(0), 1u);
  EXPECT_EQ(clock.advance(2 * kSecond - 1), 0u);
  EXPECT_EQ(clock.advance(1), 1u);
  EXPECT_EQ(clock.advance(10 * kSecond), 1u);
  queue.sync([] {});
  EXPECT_EQ(at, (std::vector<uint64_t>{0, 2 * kSecond, 5 * kSecond}));
}

TEST(Queue, AfterInRealTime) {
  Semaphore ran;
  Queue::serial("com.lumaro.test.after-real").after(1 * kMs, [&] { ran.signal(); });
  EXPECT_TRUE(ran.wait(kPatience));
}

TEST(Semaphore, WaitTakesWhatSignalGaveAndTimesOutOtherwise) {
  Semaphore semaphore(1);
  EXPECT_TRUE(semaphore.wait(0));
  EXPECT_FALSE(semaphore.wait(0));
  EXPECT_FALSE(semaphore.wait(1 * kMs));
  semaphore.signal();
  semaphore.signal();
  EXPECT_TRUE(semaphore.wait());
  EXPECT_TRUE(semaphore.wait(0));
  EXPECT_FALSE(semaphore.wait(0));

  std::thread signaller([&] { semaphore.signal(); });
  EXPECT_TRUE(semaphore.wait(kPatience));
  signaller.join();
}

TEST(Once, RunsTheFunctionOnceAcrossThreads) {
  Once once;
  std::atomic<int> runs{0};
  std::atomic<int> sawDone{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      once.run([&] { ++runs; });
      if (runs.load() == 1) ++sawDone;  // every caller returns after the run
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(sawDone.load(), 8);
}

}  // namespace
}  // namespace platform::dispatch
