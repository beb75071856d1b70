// What Runtime.h says may come from any thread, tried from several threads
// while the main thread does what only it may do. Run under ThreadSanitizer
// too, which turns every unguarded access into a failure.
#include "platform/axruntime/Bundle.h"
#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Locale.h"
#include "platform/axruntime/MainQueue.h"
#include "platform/axruntime/NotificationCenter.h"
#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/ValidationManager.h"
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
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
    if (t == 2) VLAccessibilityInformationLoader::shared().setNeedsLoadAccessibilityInformation();
    // Process values and the registry's lookups.
    static const ProcessValue sShared;
    sShared.set(Value(int64_t{t}));
    sShared.get();
    if (rt->findProtocol("Nothing") || !rt->rootClass() || !rt->findClass("QNObject")) ADD_FAILURE();
    (void)rt->strict();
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
  std::thread([&] { monitor.noteBinaryLoaded("EarlyKit"); }).join();
  EXPECT_EQ(ranOn, std::thread::id()) << "a load noted on another thread waits for the main queue";
  EXPECT_EQ(MainQueue::shared().runDue(), 1u);
  EXPECT_EQ(ranOn, std::this_thread::get_id()) << "the handler runs on the main thread";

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
  MainQueue::shared().runDue();
  for (int i = 0; i < kHandlers; ++i) EXPECT_EQ(runs[i].load(), 1) << "handler " << i;
  EXPECT_TRUE(monitor.isLoaded("RacingKit"));
}

// A handler that validates (as the plug-ins' second passes do) while the
// main thread runs passes of its own: the load is noted on a worker, the
// handler waits for the main queue and runs there.
TEST(Threads, AHandlerOfALoadNotedOnAWorkerValidatesOnTheMainThread) {
  ScopedRuntime rt;
  ClassBuilder("Checked").method("ready", "bool()", [](Call&) -> Value { return true; });
  auto& manager = ValidationManager::sharedInstance();
  auto pass = [&manager] {
    manager.performValidations(
        [](ValidationManager& m) {
          m.validateClass("Checked");
          return m.validateClassHasInstanceMethod("Checked", "ready", {});
        },
        [](ValidationManager& m) {
          m.setValidationTargetName("Checked AX Bundle");
          return true;
        },
        {}, [](ValidationManager&) { return true; });
  };
  std::thread::id ranOn;
  int handlerRuns = 0;
  AXBinaryMonitor::shared().addHandlerForBundleName(
      [&] {
        ranOn = std::this_thread::get_id();
        ++handlerRuns;
        pass();
      },
      "LateKit");
  std::atomic<bool> noted = false;
  std::thread loader([&] {
    AXBinaryMonitor::shared().noteBinaryLoaded("LateKit");
    noted = true;
  });
  size_t passes = 0;
  // Validation on the main thread overlaps the load on the worker.
  while (!noted.load()) {
    pass();
    ++passes;
  }
  loader.join();
  EXPECT_EQ(handlerRuns, 0) << "nothing ran on the loading thread";
  MainQueue::shared().runDue();
  EXPECT_EQ(handlerRuns, 1);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(manager.passes().size(), passes + 1);
}

// The web engine posts on a thread of its own while the main thread adds
// and removes observers.
TEST(Threads, ANotificationPostedOnAnotherThreadWhileTheMainThreadObserves) {
  ScopedRuntime rt;
  std::atomic<int> heard = 0;
  std::atomic<int> heardByOthers = 0;
  ClassBuilder("Listener").method("heard:", "void(object)", [&](Call&) -> Value {
    ++heard;
    return {};
  });
  ClassBuilder("Passerby").method("heard:", "void(object)", [&](Call&) -> Value {
    ++heardByOthers;
    return {};
  });
  auto& center = QNNotificationCenter::defaultCenter();
  const Value listener = make("Listener");
  center.addObserver(listener, "heard:", "AXWebAction", Value());
  constexpr int kPosts = 2000;
  std::atomic<bool> posting = true;
  std::thread engine([&] {
    for (int i = 0; i < kPosts; ++i) center.postNotificationName("AXWebAction", Value());
    posting = false;
  });
  int added = 0;
  while (posting.load() || added < 50) {
    const Value passerby = make("Passerby");
    center.addObserver(passerby, "heard:", "AXWebAction", Value());
    Value token = center.addObserverForName("AXWebAction", Value(), [](const Value&) {});
    center.removeObserver(token);
    if (added % 2) center.removeObserver(passerby);
    ++added;
  }
  engine.join();
  EXPECT_EQ(heard.load(), kPosts) << "the observer that stayed heard every post";
  // A post after the others proves the removed and released ones are gone.
  heardByOthers = 0;
  center.postNotificationName("AXWebAction", Value());
  EXPECT_EQ(heard.load(), kPosts + 1);
  EXPECT_EQ(heardByOthers.load(), 0);
}

// Four threads send a label method that localizes through its bundle, each
// reading string tables that none has read before.
TEST(Threads, StringTablesAreReadFromFourThreadsAtOnce) {
  ScopedRuntime rt;
  constexpr int kTables = 24;
  const auto dir = std::filesystem::temp_directory_path() / ("axtables-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "Labels.axbundle" / "en.lproj");
  std::ofstream(dir / "Labels.axbundle" / "Info.json") << R"({"identifier": "com.orvane.Labels.axbundle"})";
  for (int i = 0; i < kTables; ++i)
    std::ofstream(dir / "Labels.axbundle" / "en.lproj" / ("T" + std::to_string(i) + ".json"))
        << R"({"label": "text )" << i << R"("})";
  const Value bundle = Bundle::bundleWithPath((dir / "Labels.axbundle").string());
  ASSERT_TRUE(bundle.as<Bundle>());
  ClassBuilder("Labelled").method("label:", "object(int64)", [bundle](Call& c) -> Value {
    return bundle.as<Bundle>()->localizedStringForKey("label", "", "T" + std::to_string(c.arg(0).integerValue()));
  });
  std::atomic<int> wrong = 0;
  std::atomic<int> ready = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      const Value labelled = make("Labelled");
      ++ready;
      while (ready.load() < 4) std::this_thread::yield();
      for (int k = 0; k < kTables; ++k) {
        const int i = (k + t * 5) % kTables;  // each thread starts at another table
        if (labelled.send("label:", int64_t{i}).stringOr() != "text " + std::to_string(i)) ++wrong;
      }
    });
  for (std::thread& thread : threads) thread.join();
  std::filesystem::remove_all(dir);
  EXPECT_EQ(wrong.load(), 0);
}

// One drain while another thread keeps posting. Each block lets the poster
// go on only once it runs, and ends only once the next block is posted: a
// drain that took what others post while it runs would never end.
TEST(Threads, ADrainEndsWhileAnotherThreadKeepsPosting) {
  ScopedRuntime rt;
  auto& queue = MainQueue::shared();
  constexpr int kMost = 500;  // the poster gives up here, so the old fault ends
  std::atomic<int> started = -1;
  std::atomic<int> posted = 0;
  std::atomic<bool> stop = false;
  std::vector<int> runs(kMost, 0);
  std::function<void(int)> post = [&](int k) {
    queue.async([&, k] {
      ++runs[k];
      started = k;
      const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (posted.load() <= k + 1 && !stop.load() && std::chrono::steady_clock::now() < bound)
        std::this_thread::yield();
    });
    ++posted;
  };
  post(0);
  std::thread poster([&] {
    for (int k = 1; k < kMost && !stop.load(); ++k) {
      while (started.load() < k - 1 && !stop.load()) std::this_thread::yield();
      if (!stop.load()) post(k);
    }
    stop = true;
  });
  const size_t ran = queue.runDue();
  stop = true;
  poster.join();
  EXPECT_EQ(ran, 1u) << "what another thread posted during the drain waits for the next";
  size_t total = ran;
  while (queue.pending() > 0) total += queue.runDue();
  EXPECT_EQ(total, static_cast<size_t>(posted.load()));
  for (int k = 0; k < posted.load(); ++k) EXPECT_EQ(runs[k], 1) << "block " << k;
}

// A block that re-posts itself holds one drain for at most the chain limit;
// the next drains go on where it stopped, and a short chain still runs in
// one call.
TEST(Threads, ABlockThatRepostsItselfCannotHoldADrain) {
  platform::clock::ScopedManualClock clock;
  ScopedRuntime rt;
  auto& queue = MainQueue::shared();
  constexpr size_t kLength = 3 * MainQueue::kChainLimit;  // a bound so that the old fault ends
  size_t runs = 0;
  std::function<void()> again = [&] {
    if (++runs < kLength) queue.async(again);
  };
  queue.async(again);
  EXPECT_EQ(queue.runDue(), MainQueue::kChainLimit + 1);
  EXPECT_EQ(queue.pending(), 1u);
  EXPECT_EQ(queue.runDue(), MainQueue::kChainLimit + 1);
  while (queue.pending() > 0) queue.runDue();
  EXPECT_EQ(runs, kLength);

  int chain = 0;
  std::function<void()> link = [&] {
    if (++chain < 10) queue.async(link);
  };
  queue.async(link);
  EXPECT_EQ(queue.runDue(), 10u);
}

}  // namespace
