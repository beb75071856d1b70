// What Runtime.h says may come from any thread, tried from several threads
// while the main thread does what only it may do. Run under ThreadSanitizer
// too, which turns every unguarded access into a failure.
#include "platform/axruntime/Bundle.h"
#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/MainQueue.h"
#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/ValidationManager.h"
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ax;

constexpr int kThreads = 3;

// Threads that repeat a step until stopped; start() returns once each has
// run its step at least once, so what the main thread does next overlaps
// them.
class Workers {
 public:
  ~Workers() { stop(); }
  void start(std::function<void(int)> step) {
    for (int t = 0; t < kThreads; ++t)
      fThreads.emplace_back([this, step, t] {
        bool counted = false;
        while (!fStop.load()) {
          step(t);
          if (!counted) {
            counted = true;
            ++fStarted;
          }
        }
      });
    while (fStarted.load() < kThreads) std::this_thread::yield();
  }
  void stop() {
    fStop = true;
    for (std::thread& thread : fThreads) thread.join();
    fThreads.clear();
  }

 private:
  std::vector<std::thread> fThreads;
  std::atomic<bool> fStop = false;
  std::atomic<int> fStarted = 0;
};

TEST(Threads, ObjectsAreMadeAndMessagedOnOtherThreadsWhileTheMainThreadDefinesAndInstalls) {
  ScopedRuntime rt;
  ClassBuilder("Widget").variable("_state", types::kInt64).method("label", "object()", [](Call&) -> Value { return "host"; });
  std::atomic<int> defined = 0;
  std::atomic<int> wrongAnswers = 0;
  Workers workers;
  workers.start([&](int t) {
    Value widget = make("Widget");
    widget.object()->setVariable("_state", t);
    const std::string label = widget.send("label").stringOr();
    if (label.size() < 4 || label.compare(label.size() - 4, 4, "host") != 0) ++wrongAnswers;
    _accessibilitySetRetainedValue(widget, Value(label), "AXLabel");
    // Classes the main thread is defining right now.
    const int n = defined.load();
    if (n > 0) make("Defined" + std::to_string(n - 1)).send("description");
    if (widget.respondsToSelector("plain0")) widget.send("plain0");
  });
  auto& manager = ValidationManager::sharedInstance();
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    ClassBuilder("Defined" + n, "Widget").variable("_extra" + n, "object").property("title" + n, "object");
    ClassBuilder("Widget").method("extra" + n, "void()", [](Call&) -> Value { return {}; });
    SafeCategoryBuilder("Widget" + n + "Accessibility", "Widget").method("label", "object()", [](Call& c) -> Value {
      return "ax+" + c.super().stringOr();
    });
    manager.installSafeCategory("Widget" + n + "Accessibility", true);
    PlainCategory("Widget").method("plain" + n, "object()", [](Call&) -> Value { return "plain"; });
    defined = i + 1;
  }
  workers.stop();
  EXPECT_EQ(wrongAnswers.load(), 0);
  std::string expected = "host";
  for (int i = 0; i < 40; ++i) expected = "ax+" + expected;
  EXPECT_EQ(make("Widget").send("label").stringOr(), expected);
}

TEST(Threads, TheInformationLoaderSendsOnlyToObjectsMadeOnTheMainThread) {
  platform::clock::ScopedManualClock clock;
  ScopedRuntime rt;
  static const char kLoads = 0;
  ClassBuilder("Loading").variable("_state", types::kInt64).method("_accessibilityLoadAccessibilityInformation", "void()",
                                                              [](Call& c) -> Value {
    __VLAccessibilitySetAssociatedInteger(c.self(), &kLoads,
                                          __VLAccessibilityGetAssociatedInteger(c.self(), &kLoads) + 1);
    c.selfObject()->setVariable("_state", -1);
    return {};
  });
  const std::vector<Value> mine{make("Loading"), make("Loading")};
  // Each thread makes its objects and keeps changing them.
  std::vector<std::vector<Value>> theirs(kThreads);
  Workers workers;
  workers.start([&](int t) {
    if (theirs[t].empty())
      for (int i = 0; i < 20; ++i) theirs[t].push_back(make("Loading"));
    for (Value& object : theirs[t]) {
      object.object()->setVariable("_state", t);
      _accessibilitySetBoolValue(object, true, "AXTouched");
    }
  });
  VLAccessibilityInformationLoader::shared().setNeedsLoadAccessibilityInformation();
  MainQueue::shared().runDue();
  workers.stop();
  for (const Value& object : mine) EXPECT_EQ(__VLAccessibilityGetAssociatedInteger(object, &kLoads), 1);
  for (const auto& list : theirs)
    for (const Value& object : list) EXPECT_EQ(__VLAccessibilityGetAssociatedInteger(object, &kLoads), 0);
}

struct CountedService {
  explicit CountedService(Runtime&) { ++constructed; }
  static inline std::atomic<int> constructed = 0;
};

TEST(Threads, ServicesAndTheMainQueueAreSafeFromAnyThread) {
  platform::clock::ScopedManualClock clock;
  ScopedRuntime rt;
  CountedService::constructed = 0;
  std::atomic<int> enqueued = 0;
  std::atomic<int> ran = 0;
  std::mutex seenMutex;
  std::set<const void*> seen;
  Workers workers;
  workers.start([&](int t) {
    const void* service = &rt->service<CountedService>();
    {
      std::lock_guard lock(seenMutex);
      seen.insert(service);
    }
    if (t == 0) AXPerformBlockAsynchronouslyOnMainThread([&] { ++ran; });
    else if (t == 1) AXPerformBlockOnMainThreadAfterDelay(0, [&] { ++ran; });
    else MainQueue::shared().cancel(MainQueue::shared().after(5, [&] { ADD_FAILURE() << "cancelled"; }));
    if (t != 2) ++enqueued;
    AXBinaryMonitor::shared().isLoaded("Nothing");
  });
  for (int i = 0; i < 200; ++i) MainQueue::shared().runDue();
  workers.stop();
  MainQueue::shared().runDue();
  EXPECT_EQ(ran.load(), enqueued.load());
  EXPECT_EQ(CountedService::constructed.load(), 1);
  EXPECT_EQ(seen.size(), 1u);
  clock->advance(10'000'000'000);
  EXPECT_EQ(MainQueue::shared().runDue(), 0u);
}

TEST(Threads, TheBinaryMonitorHearsALoadOnAnotherThreadAndRunsEachHandlerOnce) {
  ScopedRuntime rt;
  auto& monitor = AXBinaryMonitor::shared();
  std::thread::id ranOn;
  monitor.addHandlerForFramework([&] { ranOn = std::this_thread::get_id(); }, "EarlyKit");
  std::thread::id loader;
  std::thread([&] {
    loader = std::this_thread::get_id();
    monitor.noteBinaryLoaded("EarlyKit");
  }).join();
  EXPECT_EQ(ranOn, loader) << "the handler ran on the thread that loaded the code";

  // Handlers added while another thread notes the load: each runs once,
  // none is left waiting.
  constexpr int kHandlers = 200;
  std::vector<std::atomic<int>> runs(kHandlers);
  std::atomic<bool> go = false;
  std::thread loading([&] {
    while (!go.load()) std::this_thread::yield();
    monitor.noteBinaryLoaded("RacingKit");
  });
  for (int i = 0; i < kHandlers; ++i) {
    if (i == kHandlers / 2) go = true;
    monitor.addHandlerForBundleName([&runs, i] { ++runs[i]; }, "RacingKit");
  }
  loading.join();
  for (int i = 0; i < kHandlers; ++i) EXPECT_EQ(runs[i].load(), 1) << "handler " << i;
  EXPECT_TRUE(monitor.isLoaded("RacingKit"));
}

}  // namespace
