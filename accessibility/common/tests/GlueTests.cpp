#include "accessibility/common/Glue.h"

#include "platform/axruntime/SafeCategory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace ax;

TEST(Glue, OnceTokenRunsOnceAndConcurrentCallersWaitForTheFirstRun) {
  ScopedRuntime rt;
  static const ProcessValue sToken;
  std::atomic<int> runs{0};
  std::atomic<bool> finished{false};
  std::atomic<int> returnedEarly{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      plugin::initializeOnce(sToken, [&] {
        ++runs;
        for (int spin = 0; spin < 2000; ++spin) std::this_thread::yield();
        plugin::initializeOnce(sToken, [&] { ++runs; });  // a call from inside the pass returns at once
        finished = true;
      });
      if (!finished) ++returnedEarly;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(returnedEarly, 0);
}

TEST(Glue, FailoverStoresItsInstanceAfterOrBeforeThePass) {
  ScopedRuntime rt;
  ClassBuilder("AXTestGlue");
  static const ProcessValue sAfter;
  static const ProcessValue sBefore;
  bool setDuringPass = true;
  plugin::initializeFailover(sAfter, "AXTestGlue", [&] { setDuringPass = !sAfter.get().isNil(); });
  EXPECT_FALSE(setDuringPass);
  EXPECT_TRUE(sAfter.get().isKindOfClass("AXTestGlue"));
  plugin::initializeFailover(sBefore, "AXTestGlue", [&] { setDuringPass = !sBefore.get().isNil(); }, true);
  EXPECT_TRUE(setDuringPass);
  int again = 0;
  plugin::initializeFailover(sBefore, "AXTestGlue", [&] { ++again; }, true);
  EXPECT_EQ(again, 0);
}

TEST(Glue, HandlersNameThePassAndInstallInOrder) {
  ScopedRuntime rt;
  ClassBuilder("Host").method("name", "object()", [](Call&) -> Value { return "host"; });
  SafeCategoryBuilder("HostOneAccessibility", "Host")
      .method("name", "object()", [](Call& c) -> Value { return "one(" + c.super().stringOr() + ")"; });
  SafeCategoryBuilder("HostTwoAccessibility", "Host")
      .method("name", "object()", [](Call& c) -> Value { return "two(" + c.super().stringOr() + ")"; });
  plugin::performValidations({plugin::validationHandler([](ValidationManager& m) { m.validateClass("Host"); }),
                              plugin::preValidationHandler("Host AX", "Host", false), {},
                              plugin::installationHandler({"HostOneAccessibility", "HostTwoAccessibility"})});
  auto& m = ValidationManager::sharedInstance();
  ASSERT_EQ(m.passes().size(), 1u);
  EXPECT_EQ(m.passes()[0].target, "Host AX");
  EXPECT_EQ(m.passes()[0].overrideProcessName, "Host");
  EXPECT_FALSE(m.passes()[0].debugBuild);
  EXPECT_EQ(m.records().size(), 1u);
  EXPECT_EQ(make("Host").send("name").stringOr(), "two(one(host))");
}

}  // namespace
