#include "accessibility/common/testing/PluginTest.h"

namespace {

using namespace ax;

class LoaderTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("ProbeHost").method("probeLabel", "@", [](Call&) -> Value { return "host"; });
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

}  // namespace
