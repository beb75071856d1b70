#include "accessibility/common/testing/PluginTest.h"

#include "platform/log/Log.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ax;

class LoaderTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("ProbeHost").method("probeLabel", "object()", [](Call&) -> Value { return "host"; });
  }
};

TEST_F(LoaderTest, ARetriedRegistrationLayersItsPlainMethodsOnce) {
  ASSERT_FALSE(loadBundle("AXLoaderProbe").isNil());
  EXPECT_NE(fRuntime->findClass("ProbeLate"), nullptr) << "registered on the second round";
  EXPECT_EQ(make("ProbeHost").send("probeLabel").stringOr(), "plain+host");
}

TEST_F(LoaderTest, APlainCategoryOnAnAbsentClassIsLeftOutAlone) {
  ASSERT_FALSE(loadBundle("AXLoaderProbe").isNil());
  EXPECT_EQ(fRuntime->findClass("ProbeAbsentHostClass"), nullptr);
  EXPECT_NE(fRuntime->findClass("ProbeAfterAbsent"), nullptr) << "the rest of the registration ran";
}

TEST_F(LoaderTest, GlueThatThrowsAnythingStaysInTheLoaderAndTheNextGlueRuns) {
  Value bundle;
  ASSERT_NO_THROW(bundle = loadAccessibilityBundleNamed("AXLoaderProbe"));
  ASSERT_FALSE(bundle.isNil());
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Loader Probe Second");
}

TEST_F(LoaderTest, ARegistrationThatThrowsAnythingLeavesTheBundleUnloaded) {
  Value bundle;
  ASSERT_NO_THROW(bundle = loadAccessibilityBundleNamed("AXLoaderThrowingProbe"));
  EXPECT_TRUE(bundle.isNil());
  ASSERT_FALSE(loadBundle("AXLoaderProbe").isNil()) << "the loader goes on serving";
}

// What the registration made before it threw stays, and the bundle says so.
TEST_F(LoaderTest, ABundleWhoseRegistrationThrowsIsPartlyLoadedAndNamedInTheLog) {
  platform::log::Capture capture;
  EXPECT_TRUE(loadAccessibilityBundleNamed("AXLoaderThrowingProbe").isNil());
  EXPECT_TRUE(capture.contains("bundle AXLoaderThrowingProbe (com.orvane.LoaderThrowingProbe.axbundle): "
                               "registration failed, partly loaded: a failure of unknown kind"));
  auto bundle = Bundle::bundleForClass(Value("ProbeThrowingMade")).as<Bundle>();
  ASSERT_TRUE(bundle);
  EXPECT_TRUE(bundle->isPartlyLoaded());
  EXPECT_FALSE(bundle->isLoaded());
  EXPECT_EQ(make("ProbeHost").send("probeThrowingLabel").stringOr(), "partly");
  EXPECT_TRUE(Bundle::bundleWithIdentifier("com.orvane.LoaderThrowingProbe.axbundle").isNil());
  EXPECT_FALSE(AXBinaryMonitor::shared().isLoaded("AXLoaderThrowingProbe"));

  // A second attempt does not run the registration again.
  EXPECT_TRUE(loadAccessibilityBundleNamed("AXLoaderThrowingProbe").isNil());
  EXPECT_EQ(capture.count("registration failed"), 1u);
}

// Host objects made and messaged on other threads while the main thread
// loads a bundle that defines classes, puts plain methods on the host class
// and runs a validation pass.
TEST_F(LoaderTest, ObjectsAreMadeOnOtherThreadsWhileABundleLoads) {
  constexpr int kThreads = 3;
  std::atomic<bool> stop = false;
  std::atomic<int> started = 0;
  std::atomic<int> wrong = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      bool counted = false;
      while (!stop.load()) {
        Value host = make("ProbeHost");
        const std::string label = host.send("probeLabel").stringOr();
        if (label != "host" && label != "plain+host") ++wrong;
        make("ProbeLate").send("description");
        if (!counted) {
          counted = true;
          ++started;
        }
      }
    });
  while (started.load() < kThreads) std::this_thread::yield();
  const Value bundle = loadAccessibilityBundleNamed("AXLoaderProbe");
  stop = true;
  for (std::thread& thread : threads) thread.join();
  ASSERT_FALSE(bundle.isNil());
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(make("ProbeHost").send("probeLabel").stringOr(), "plain+host");
}

}  // namespace
