/*
 * Checks the spring follower and the linear mapping as plain arithmetic, without a view or a
 * clock. A follower is created, given an input to chase and advanced with step, each call covering
 * one fixed timestep of 0.001 s. Expected values come from working the update by hand, from
 * letting the spring settle, or from limits such as extreme friction and an empty input range.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "extensions/StageBeam/JBElasticFunction.h"

namespace {

TEST(ElasticFunctionTest, NewFollowerHasTheDefaults) {
  JBElasticFunction f;
  EXPECT_EQ(f.input(), 0);
  EXPECT_EQ(f.output(), 0);
  EXPECT_EQ(f.velocity(), 0);
  EXPECT_EQ(f.friction(), 8);
  EXPECT_EQ(f.tension(), 200);
  EXPECT_EQ(JBElasticFunctionTimestep, 0.001);
}

TEST(ElasticFunctionTest, StepsFollowThePositionUpdateInDoubles) {
  auto f = JBElasticFunction::functionWithTension(200, 8, 0);
  f->setInput(1);
  f->step();
  // x' = 0 - ((0 - 1) * 200 * 0.001) * 0.001 = 0.0002; d = 0.992;
  // v = 0.992 * 0.0002 / 0.001 = 0.1984; output = 0.0002 + 0.1984 * 0.001.
  EXPECT_DOUBLE_EQ(f->velocity(), 0.1984);
  EXPECT_DOUBLE_EQ(f->output(), 0.0003984);
  f->step();
  f->step();
  // Exact equality pins the order of the floating-point operations as well as the formula; a
  // regrouped but algebraically equal update could differ in the last bits.
  EXPECT_EQ(f->output(), 0.0017834309727160283);

  // The same three steps by hand, in the order of the update.
  double x = 0, p = 0, v = 0;
  // p keeps the pulled position xp, not the output x, so the next velocity includes the carried
  // movement. In the second pass xp is about 0.00059832, and v = 0.992 * (0.00059832 - 0.0002) /
  // 0.001, about 0.3951.
  for (int i = 0; i < 3; ++i) {
    const double xp = x - ((x - 1) * 200 * 0.001) * 0.001;
    v = 0.992 * (xp - p) / 0.001;
    x = xp + v * 0.001;
    p = xp;
  }
  EXPECT_EQ(f->output(), x);
  EXPECT_EQ(f->velocity(), v);
}

TEST(ElasticFunctionTest, SpringSettlesOnItsInput) {
  auto f = JBElasticFunction::functionWithTension(90, 18, 644);
  f->setInput(300);
  for (int i = 0; i < 10000; ++i) f->step();  // 10 s
  EXPECT_NEAR(f->output(), 300, 1e-6);
  EXPECT_NEAR(f->velocity(), 0, 1e-6);
}

TEST(ElasticFunctionTest, EdgeCases) {
  // At rest on its input.
  auto rest = JBElasticFunction::functionWithTension(200, 8, 5);
  rest->setInput(5);
  rest->step();
  EXPECT_EQ(rest->output(), 5);
  EXPECT_EQ(rest->velocity(), 0);

  // Friction of 1000 or more (or not a number) damps all momentum.
  for (double friction : {1000.0, 2000.0, std::nan("")}) {
    SCOPED_TRACE(friction);
    auto f = JBElasticFunction::functionWithTension(200, friction, 0);
    f->setInput(1);
    f->step();
    EXPECT_DOUBLE_EQ(f->output(), 0.0002);
    EXPECT_EQ(f->velocity(), 0);
  }

  // The constructor leaves the input at 0: a step pulls towards 0.
  auto seven = JBElasticFunction::functionWithTension(200, 8, 7);
  EXPECT_EQ(seven->output(), 7);
  EXPECT_EQ(seven->input(), 0);
  EXPECT_EQ(seven->tension(), 200);
  // 7 - 7 * 200 * 0.001 * 0.001 = 6.9986, so v = 0.992 * -0.0014 / 0.001 = -1.3888. The negative
  // sign depends on the previous position starting at 7 too; from 0 the first step would shoot
  // upwards.
  seven->step();
  EXPECT_LT(seven->output(), 7);
  EXPECT_LT(seven->velocity(), 0);
}

TEST(ElasticFunctionTest, MapValueDoesNotClamp) {
  struct Case {
    double value, inMin, inMax, outMin, outMax, expected;
  } cases[] = {
      {0, -1000, 1000, -20, 20, 0},
      {2000, -1000, 1000, -1, 1, 2},
      {-1000, -1000, 1000, -20, 20, -20},
      {500, -1000, 1000, -20, 20, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(_JBMapValue(c.value, c.inMin, c.inMax, c.outMin, c.outMax), c.expected);
  }
  // An input range of zero width divides by zero, so callers must keep inMin and inMax apart.
  EXPECT_FALSE(std::isfinite(_JBMapValue(1, 3, 3, 0, 1)));
}

}  // namespace
