/*
 * Checks the norm-based privatization against hand-computed values and statistics, and then the
 * symbols exported by the built library. Tests that privatize first set up a ServiceRoot, whose
 * sigma sets the noise: 0 makes results exact, and 0.1 makes them random with a known mean and
 * variance.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>

#include "statistics/tallyrunner/Platform/Sharedlore/Sharedlore.h"
#include "statistics/tallyrunner/tests/ServiceTestSupport.h"

namespace tallyrunner {
namespace {

TEST(SharedloreTest, ClippingIsExactWithoutNoise) {
  testing::ServiceRoot root(0.0);
  // Norm 50 clipped to 10: the level 10 is exact, epsilon absent keeps it.
  std::vector<float> v = {30, 40};
  ASSERT_TRUE(ZMTPrivatizeCustomNorm(v.data(), v.size(), 10, "com.orvane.obrin.vocal_GBDT", 10));
  EXPECT_EQ(v, (std::vector<float>{6, 8}));
  v = {3, 4};  // norm 5 on the level 5 of 10
  ASSERT_TRUE(ZMTPrivatizeCustomNorm(v.data(), v.size(), 10, "com.orvane.obrin.vocal_GBDT", 10));
  EXPECT_EQ(v, (std::vector<float>{3, 4}));
}

TEST(SharedloreTest, NoiseVarianceAndUnbiasedNormRounding) {
  testing::ServiceRoot root(0.1);
  // A fixed seed makes the draws repeatable, so the statistical bounds cannot fail by chance from
  // run to run.
  ZMTSeedRandomForTesting(1234);
  // Norm 5 between the levels 4 and 6 of a step of 2: rounding up half the time.
  const int draws = 20000;
  double sum0 = 0, sumSq0 = 0;
  for (int i = 0; i < draws; ++i) {
    // The call overwrites its input, so each draw needs a fresh vector.
    std::vector<float> v = {3, 4};
    ASSERT_TRUE(ZMTPrivatizeCustomNorm(v.data(), v.size(), 5, "com.orvane.obrin.vocal_GBDT", 10));
    sum0 += v[0];
    sumSq0 += static_cast<double>(v[0]) * v[0];
  }
  // In the variance below, 0.36 is the square of the direction 3 / 5 and 0.01 is sigma squared:
  // the noise grows with the chosen level.
  double mean = sum0 / draws;
  double variance = sumSq0 / draws - mean * mean;
  // E = 5 * 0.6 = 3; Var = E[L^2](0.36 + 0.01) - 9 with L 4 or 6 equally: 26 * 0.37 - 9 = 0.62.
  EXPECT_NEAR(mean, 3.0, 0.03);
  EXPECT_NEAR(variance, 0.62, 0.62 * 0.05);
}

TEST(SharedloreTest, RefusedInputsLeaveTheValues) {
  testing::ServiceRoot root;
  struct Case {
    const char* name;
    std::vector<float> values;
    uint32_t bins;
    const char* identifier;
    double maxNorm;
  };
  std::vector<Case> cases = {
      {"NaN", {1, NAN}, 10, "com.orvane.obrin.vocal", 1},
      {"infinity", {INFINITY}, 10, "com.orvane.obrin.vocal", 1},
      {"no bins", {1}, 0, "com.orvane.obrin.vocal", 1},
      {"unknown identifier", {1}, 10, "x", 1},
      {"negative maxNorm", {1}, 10, "com.orvane.obrin.vocal", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> v = c.values;
    EXPECT_EQ(ZMTPrivatizeCustomNorm(v.data(), v.size(), c.bins, c.identifier, c.maxNorm), 0);
    for (size_t i = 0; i < v.size(); ++i) {
      // NaN compares unequal even to itself, so that entry is skipped; the others must be exactly
      // as they were.
      if (!std::isnan(c.values[i])) {
        EXPECT_EQ(v[i], c.values[i]);
      }
    }
  }
}

TEST(SharedloreTest, ReportNamesTheParameters) {
  testing::ServiceRoot root(0.25);
  char buffer[256];
  size_t n = ZMTDiagnosticReportingCopyString("com.orvane.obrin.vocal", buffer, sizeof buffer);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(std::string(buffer), "mechanism=custom-norm identifier=com.orvane.obrin.vocal sigma=0.250000 epsilon=4.000000");
  // An identifier that is not configured gives length 0, which is how a caller tells it from a
  // report.
  EXPECT_EQ(ZMTDiagnosticReportingCopyString("other", buffer, sizeof buffer), 0u);
}

TEST(SharedloreTest, TheLoadedLibraryHasNoSeedingHook) {
  // Looking up through this handle searches the library and its dependencies, not the test
  // program, so the seeding function called above cannot be found by mistake.
  void* library = dlopen(TALLYRUNNER_SHAREDLORE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(library) << dlerror();
  EXPECT_TRUE(dlsym(library, "ZMTPrivatizeCustomNorm"));
  EXPECT_TRUE(dlsym(library, "ZMTDiagnosticReportingCopyString"));
  EXPECT_FALSE(dlsym(library, "ZMTSeedRandomForTesting"));
  dlclose(library);
}

}  // namespace
}  // namespace tallyrunner
