#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "statistics/tallyrunner/Platform/Neurolith/HVTaskClassifier.h"
#include "statistics/tallyrunner/tests/TestSupport.h"

namespace neurolith {
namespace {

using tallyrunner::Value;
using tallyrunner::testing::TempDir;

Value layerJson(const std::string& name, size_t outputs, const char* activation, std::vector<float> weights,
                std::vector<float> biases) {
  return {{"name", name}, {"outputs", outputs}, {"activation", activation}, {"weights", weights}, {"biases", biases}};
}

Network randomNetwork(uint64_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1, 1);
  auto values = [&](size_t n) {
    std::vector<float> v(n);
    for (float& x : v) x = u(rng);
    return v;
  };
  Value json = {{"format", "neurolith.net"},
                {"inputSize", 3},
                {"layers",
                 {layerJson("hidden", 4, "tanh", values(12), values(4)),
                  layerJson("squash", 4, "sigmoid", values(16), values(4)),
                  layerJson("out", 3, "linear", values(12), values(3))}}};
  std::string why;
  auto net = Network::fromJson(json, &why);
  if (!net) ADD_FAILURE() << why;
  return net ? *net : Network();
}

// Backpropagated gradients agree with central finite differences of the loss.
TEST(NetworkTest, GradientsMatchFiniteDifferences) {
  for (Objective objective : {Objective::SoftmaxCrossEntropy, Objective::SquaredError}) {
    SCOPED_TRACE(objective == Objective::SquaredError ? "mse" : "xent");
    Network net = randomNetwork(7);
    Example example{{0.3f, -0.8f, 0.5f}, {0.2f, 0.7f, 0.1f}};
    // With a learning rate of 1 one step moves every parameter by minus its gradient.
    Network stepped = net;
    std::vector<bool> all(3, true);
    stepped.sgdStep({&example}, objective, 1.0f, all);
    const float eps = 1e-2f;
    for (size_t l = 0; l < net.layers().size(); ++l) {
      for (size_t k = 0; k < net.layers()[l].weights.size(); ++k) {
        Network plus = net, minus = net;
        plus.layers()[l].weights[k] += eps;
        minus.layers()[l].weights[k] -= eps;
        double numeric = (plus.loss(example, objective) - minus.loss(example, objective)) / (2 * eps);
        double analytic = net.layers()[l].weights[k] - stepped.layers()[l].weights[k];
        EXPECT_NEAR(analytic, numeric, 2e-3) << "layer " << l << " weight " << k;
      }
      for (size_t k = 0; k < net.layers()[l].biases.size(); ++k) {
        Network plus = net, minus = net;
        plus.layers()[l].biases[k] += eps;
        minus.layers()[l].biases[k] -= eps;
        double numeric = (plus.loss(example, objective) - minus.loss(example, objective)) / (2 * eps);
        double analytic = net.layers()[l].biases[k] - stepped.layers()[l].biases[k];
        EXPECT_NEAR(analytic, numeric, 2e-3) << "layer " << l << " bias " << k;
      }
    }
  }
}

class Points : public HVDataSource {
 public:
  void add(std::vector<float> data, float label) { fPoints.push_back({std::move(data), label}); }
  int32_t numberOfDataPoints() override { return static_cast<int32_t>(fPoints.size()); }
  std::shared_ptr<HVDataPoint> dataPointAtIndex(int32_t index) override {
    auto point = std::make_shared<HVDataPoint>();
    auto data = std::make_shared<std::vector<float>>(fPoints[index].first);
    point->setData(std::shared_ptr<const float>(data, data->data()), data->size(), "data");
    point->setData(std::shared_ptr<const float>(new float[1]{fPoints[index].second}, std::default_delete<float[]>()), 1,
                   "label");
    return point;
  }

 private:
  std::vector<std::pair<std::vector<float>, float>> fPoints;
};

std::shared_ptr<HVModelDef> modelDef(std::vector<Value> layers, size_t inputSize) {
  std::string why;
  auto net = Network::fromJson({{"format", "neurolith.net"}, {"inputSize", inputSize}, {"layers", Value(layers)}}, &why);
  if (!net) ADD_FAILURE() << why;
  return net ? std::make_shared<HVModelDef>(std::move(*net)) : nullptr;
}

// Softmax layer 2 -> 2 from zero weights, x = [1, 2], label 0: p = [0.5, 0.5],
// dL/dz = p - onehot = [-0.5, 0.5], dW = dz x^T, db = dz, loss ln 2.
TEST(NetworkTest, OneSgdStepOnASoftmaxLayer) {
  auto def = modelDef({layerJson("out", 2, "linear", {0, 0, 0, 0}, {0, 0})}, 2);
  HVOptimizerDefSGD sgd;
  sgd.setBatch_size(32);
  sgd.setLr(0.1f);
  HVTaskClassifier task(def, sgd, nullptr, false);
  Points points;
  points.add({1, 2}, 0);
  std::vector<int> iterations;
  std::string why;
  auto loss = task.fit(points, 1, [&](int iteration, const Value* metrics) {
    iterations.push_back(iteration);
    ASSERT_TRUE(metrics);
    EXPECT_NEAR((*metrics)["loss"].get<double>(), std::log(2.0), 1e-6);
  }, &why);
  ASSERT_TRUE(loss) << why;
  EXPECT_NEAR(*loss, std::log(2.0), 1e-6);
  EXPECT_EQ(iterations, std::vector<int>{0});
  auto w = def->weightsForLayer("out");
  auto b = def->biasesForLayer("out");
  EXPECT_EQ(w->dims, (std::vector<size_t>{2, 2}));
  EXPECT_EQ(b->dims, (std::vector<size_t>{2}));
  std::vector<float> expectedW = {0.05f, 0.1f, -0.05f, -0.1f}, expectedB = {0.05f, -0.05f};
  for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(w->data[k], expectedW[k], 1e-7);
  for (size_t k = 0; k < 2; ++k) EXPECT_NEAR(b->data[k], expectedB[k], 1e-7);
}

TEST(NetworkTest, LearningRateDecaysPerEpoch) {
  auto def = modelDef({layerJson("out", 2, "linear", {0, 0, 0, 0}, {0, 0})}, 2);
  HVOptimizerDefSGD sgd;
  sgd.setLr(0.1f);
  sgd.setLr_decay_epoch(0.0f);  // the second epoch learns nothing
  HVTaskClassifier task(def, sgd, nullptr, false);
  Points points;
  points.add({1, 2}, 0);
  ASSERT_TRUE(task.fit(points, 2, nullptr, nullptr));
  EXPECT_NEAR(def->weightsForLayer("out")->data[0], 0.05f, 1e-7);
}

TEST(NetworkTest, FrozenLayersStayUnchanged) {
  auto def = modelDef({layerJson("hidden", 2, "tanh", {0.5f, -0.2f, 0.1f, 0.3f}, {0.1f, 0}),
                       layerJson("out", 2, "linear", {0.2f, 0.4f, -0.3f, 0.1f}, {0, 0})},
                      2);
  std::string why;
  EXPECT_FALSE(def->configureLayersToTrain({"out", "nope"}, false, &why));
  ASSERT_TRUE(def->configureLayersToTrain({"out"}, false, &why));
  auto hiddenBefore = def->weightsForLayer("hidden");
  auto outBefore = def->weightsForLayer("out");
  HVOptimizerDefSGD sgd;
  sgd.setLr(0.5f);
  HVTaskClassifier task(def, sgd, nullptr, false);
  Points points;
  points.add({1, 2}, 1);
  points.add({-1, 0.5f}, 0);
  ASSERT_TRUE(task.fit(points, 3, nullptr, &why)) << why;
  EXPECT_EQ(def->weightsForLayer("hidden")->data, hiddenBefore->data);
  EXPECT_NE(def->weightsForLayer("out")->data, outBefore->data);
  EXPECT_FALSE(def->weightsForLayer("nope"));
}

TEST(NetworkTest, PointsThatDoNotFitAreRefused) {
  struct Case {
    const char* name;
    std::vector<float> data;
    float label;
  };
  std::vector<Case> cases = {
      {"data too short", {1}, 0}, {"data too long", {1, 2, 3}, 0}, {"label beyond the classes", {1, 2}, 2},
      {"negative label", {1, 2}, -1}, {"fractional label", {1, 2}, 0.5f}, {"NaN label", {1, 2}, NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto def = modelDef({layerJson("out", 2, "linear", {0, 0, 0, 0}, {0, 0})}, 2);
    HVTaskClassifier task(def, HVOptimizerDefSGD(), nullptr, false);
    Points points;
    points.add(c.data, c.label);
    std::string why;
    EXPECT_FALSE(task.fit(points, 1, nullptr, &why));
    EXPECT_FALSE(why.empty());
  }
}

TEST(NetworkTest, InvalidNetworkFilesAreRefused) {
  std::vector<Value> bad = {
      {{"format", "other"}},
      {{"format", "neurolith.net"}, {"inputSize", 2}, {"layers", Value::array()}},
      {{"format", "neurolith.net"}, {"inputSize", 2}, {"layers", {layerJson("a", 2, "linear", {0, 0, 0}, {0, 0})}}},
      {{"format", "neurolith.net"}, {"inputSize", 2}, {"layers", {layerJson("a", 2, "swish", {0, 0, 0, 0}, {0, 0})}}},
      {{"format", "neurolith.net"},
       {"inputSize", 2},
       {"layers", {layerJson("a", 2, "linear", {0, 0, 0, 0}, {0, 0}), layerJson("a", 2, "linear", {0, 0, 0, 0}, {0, 0})}}},
      {{"format", "neurolith.net"}, {"inputSize", 2}, {"layers", {layerJson("a", 100000000, "linear", {}, {})}}},
  };
  for (const Value& json : bad) {
    std::string why;
    EXPECT_FALSE(Network::fromJson(json, &why)) << json.dump().substr(0, 200);
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
}  // namespace neurolith
