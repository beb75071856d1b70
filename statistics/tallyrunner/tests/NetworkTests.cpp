/*
 * Tests the small feed-forward network and the classifier that trains it. Most network tests copy
 * a network, take one sgdStep on the copy and read the gradient off the change in parameters,
 * which they compare with finite differences, single-example steps or a reference run. The
 * classifier tests feed an in-memory data source through fit and check steps worked out by hand,
 * learning-rate decay, frozen layers and refused points. The last tests pass broken or oversized
 * network descriptions to the loader and expect a reason along with the refusal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "statistics/tallyrunner/Platform/Neurolith/HVTaskClassifier.h"
#include "statistics/tallyrunner/tests/TestSupport.h"

namespace neurolith {
namespace {

using tallyrunner::Value;
using tallyrunner::testing::TempDir;

// Does not check that the number of weights is outputs times inputs, which lets the tests for
// refused files build layers that do not fit.
Value layerJson(const std::string& name, size_t outputs, const char* activation, std::vector<float> weights,
                std::vector<float> biases) {
  return {{"name", name}, {"outputs", outputs}, {"activation", activation}, {"weights", weights}, {"biases", biases}};
}

// Builds 3 -> 4 -> 4 -> 3, hence 12, 16 and 12 weights. The compiler may draw a layer's biases
// before its weights, since function arguments have no fixed order of evaluation, so tests should
// not expect particular parameter values from a seed.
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
  // Records the failure and returns an empty network; the calling test goes on running.
  if (!net) ADD_FAILURE() << why;
  return net ? *net : Network();
}

// Backpropagated gradients agree with central finite differences of the loss.
TEST(NetworkTest, GradientsMatchFiniteDifferences) {
  for (Objective objective : {Objective::SoftmaxCrossEntropy, Objective::SquaredError}) {
    SCOPED_TRACE(objective == Objective::SquaredError ? "mse" : "xent");
    Network net = randomNetwork(7);
    // The target adds up to 1, so it serves as a distribution for the cross-entropy and as plain
    // values for the squared error.
    Example example{{0.3f, -0.8f, 0.5f}, {0.2f, 0.7f, 0.1f}};
    // With a learning rate of 1 one step moves every parameter by minus its gradient.
    Network stepped = net;
    std::vector<bool> all(3, true);
    stepped.sgdStep({&example}, objective, 1.0f, all);
    // A compromise: the error of a central difference grows with the square of the step, while
    // rounding in the float parameters weighs more as the step shrinks.
    const float eps = 1e-2f;
    for (size_t l = 0; l < net.layers().size(); ++l) {
      for (size_t k = 0; k < net.layers()[l].weights.size(); ++k) {
        // New copies for every parameter, so that exactly one value differs from the original on
        // each side.
        Network plus = net, minus = net;
        plus.layers()[l].weights[k] += eps;
        minus.layers()[l].weights[k] -= eps;
        double numeric = (plus.loss(example, objective) - minus.loss(example, objective)) / (2 * eps);
        // Old minus new, because the step subtracts the gradient: a gradient of 0.2 takes w to w -
        // 0.2, and the difference gives 0.2 back.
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

std::vector<Example> randomExamples(size_t count, size_t inputs, size_t outputs, uint64_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1, 1);
  std::vector<Example> examples(count);
  for (Example& e : examples) {
    for (size_t i = 0; i < inputs; ++i) e.input.push_back(u(rng));
    // Maps -1..1 to 0..1. The targets of one example need not add up to 1; the tests using them
    // compare one step with another, so this does not matter.
    for (size_t k = 0; k < outputs; ++k) e.target.push_back((u(rng) + 1) / 2);
  }
  return examples;
}

// The pointers lead into the caller's vector, which has to stay alive and keep its size while they
// are in use.
std::vector<const Example*> pointers(const std::vector<Example>& examples) {
  std::vector<const Example*> out;
  for (const Example& e : examples) out.push_back(&e);
  return out;
}

// new - old of every parameter, layer by layer, weights then biases.
std::vector<double> moves(const Network& before, const Network& after) {
  // The fixed order lets results of different steps be compared index by index. The network from
  // randomNetwork gives 16 + 20 + 15 = 51 entries. Widening before the subtraction avoids one more
  // rounding to float.
  std::vector<double> out;
  for (size_t l = 0; l < before.layers().size(); ++l) {
    for (size_t k = 0; k < before.layers()[l].weights.size(); ++k)
      out.push_back(static_cast<double>(after.layers()[l].weights[k]) - before.layers()[l].weights[k]);
    for (size_t k = 0; k < before.layers()[l].biases.size(); ++k)
      out.push_back(static_cast<double>(after.layers()[l].biases[k]) - before.layers()[l].biases[k]);
  }
  return out;
}

// A batch step moves each parameter by the mean of what the examples' own
// steps would, and its loss is the mean of theirs.
TEST(NetworkTest, BatchStepAveragesTheExamples) {
  for (Objective objective : {Objective::SoftmaxCrossEntropy, Objective::SquaredError}) {
    SCOPED_TRACE(objective == Objective::SquaredError ? "mse" : "xent");
    Network net = randomNetwork(11);
    auto examples = randomExamples(5, 3, 3, 5);
    std::vector<bool> all(3, true);
    Network batched = net;
    double loss = batched.sgdStep(pointers(examples), objective, 1.0f, all);
    // Comparing the network with itself is just a way to get the number of parameters.
    std::vector<double> mean(moves(net, net).size(), 0.0);
    double meanLoss = 0;
    for (const Example& e : examples) {
      Network single = net;
      // A batch of one, started from the untouched network each time; dividing by 5 here builds
      // the mean as the loop goes.
      meanLoss += single.sgdStep({&e}, objective, 1.0f, all) / 5;
      auto m = moves(net, single);
      for (size_t k = 0; k < m.size(); ++k) mean[k] += m[k] / 5;
    }
    EXPECT_NEAR(loss, meanLoss, 1e-6);
    auto m = moves(net, batched);
    for (size_t k = 0; k < m.size(); ++k) EXPECT_NEAR(m[k], mean[k], 1e-6) << k;
    // The batch's outputs are each example's own.
    std::vector<float> inputs, outputs;
    // Inputs lie one example after another, and the outputs come back the same way: 5 examples
    // with 3 outputs each make 15 values.
    for (const Example& e : examples) inputs.insert(inputs.end(), e.input.begin(), e.input.end());
    net.forward(inputs.data(), examples.size(), outputs);
    ASSERT_EQ(outputs.size(), 15u);
    for (size_t r = 0; r < examples.size(); ++r) {
      auto one = net.forward(examples[r].input);
      for (size_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(outputs[r * 3 + k], one[k]);
    }
  }
}

// Whatever is frozen, a trainable layer moves exactly as it does when every
// layer trains, and a frozen one does not move at all.
TEST(NetworkTest, TrainableLayersMoveAlikeWhateverIsFrozen) {
  Network net = randomNetwork(3);
  auto examples = randomExamples(4, 3, 3, 9);
  Network reference = net;
  double referenceLoss = reference.sgdStep(pointers(examples), Objective::SoftmaxCrossEntropy, 0.5f, {true, true, true});
  // In {true, false, true} the gradient has to pass through the frozen middle layer to reach the
  // first. The mask {true} is shorter than the network, and layers beyond its end count as frozen.
  std::vector<std::vector<bool>> masks = {{false, false, true}, {true, false, false}, {true, false, true},
                                          {false, true, false}, {false, false, false}, {true}};
  for (const auto& mask : masks) {
    std::string name;
    for (bool t : mask) name += t ? 'T' : 'F';
    SCOPED_TRACE(name);
    Network stepped = net;
    // The loss belongs to the parameters before the step, so it is equal to the last bit whichever
    // layers are frozen.
    EXPECT_EQ(stepped.sgdStep(pointers(examples), Objective::SoftmaxCrossEntropy, 0.5f, mask), referenceLoss);
    for (size_t l = 0; l < 3; ++l) {
      bool trainable = l < mask.size() && mask[l];
      const Network& expected = trainable ? reference : net;
      EXPECT_EQ(stepped.layers()[l].weights, expected.layers()[l].weights) << l;
      EXPECT_EQ(stepped.layers()[l].biases, expected.layers()[l].biases) << l;
    }
  }
}

// Clipping scales the step down to the norm over the trainable layers only.
TEST(NetworkTest, ClippingBoundsTheTrainableLayersStep) {
  Network net = randomNetwork(5);
  auto examples = randomExamples(3, 3, 3, 2);
  std::vector<bool> mask = {false, true, true};
  Network unclipped = net;
  unclipped.sgdStep(pointers(examples), Objective::SquaredError, 1.0f, mask);
  auto full = moves(net, unclipped);
  double norm = 0;
  for (double m : full) norm += m * m;
  norm = std::sqrt(norm);
  // Makes sure that the first case below really clips; with a smaller norm it would pass without
  // testing anything.
  ASSERT_GT(norm, 0.02);
  struct Case {
    float clipNorm;
    double expectedNorm;
  };
  // A limit below the norm shortens the step to that limit, one at twice the norm leaves it alone,
  // and 0 switches clipping off.
  for (Case c : {Case{0.02f, 0.02}, Case{static_cast<float>(norm * 2), norm}, Case{0, norm}}) {
    SCOPED_TRACE(c.clipNorm);
    Network clipped = net;
    clipped.sgdStep(pointers(examples), Objective::SquaredError, 1.0f, mask, c.clipNorm);
    auto m = moves(net, clipped);
    // Every parameter shrinks by the same factor, so the direction is kept. With a norm of 0.5 and
    // a limit of 0.02 each move would be 0.04 of its full size. The learning rate of 1 makes the
    // norm of the step equal that of the gradient.
    for (size_t k = 0; k < m.size(); ++k) EXPECT_NEAR(m[k], full[k] * c.expectedNorm / norm, 1e-6) << k;
    EXPECT_EQ(clipped.layers()[0].weights, net.layers()[0].weights);
  }
}

// The kept buffers carry nothing over: after steps of other batch sizes and
// other frozen layers a step equals that of a fresh copy.
TEST(NetworkTest, StepsDoNotDependOnEarlierSteps) {
  Network used = randomNetwork(8);
  auto big = randomExamples(6, 3, 3, 1), small = randomExamples(2, 3, 3, 4);
  struct Step {
    const std::vector<Example>* batch;
    std::vector<bool> mask;
  };
  // Batches of 6 and 2 alternate and the masks change, so leftover rows or gradients from the step
  // before would have a chance to show.
  std::vector<Step> steps = {{&big, {true, true, true}}, {&small, {false, false, true}},
                             {&big, {false, true, false}}, {&small, {true, true, true}}, {&big, {true, false, true}}};
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    // Taken just before each step, because the used network keeps training and its parameters move
    // on from round to round.
    Network fresh = used;
    double usedLoss = used.sgdStep(pointers(*steps[i].batch), Objective::SoftmaxCrossEntropy, 0.3f, steps[i].mask);
    double freshLoss = fresh.sgdStep(pointers(*steps[i].batch), Objective::SoftmaxCrossEntropy, 0.3f, steps[i].mask);
    EXPECT_EQ(usedLoss, freshLoss);
    for (size_t l = 0; l < 3; ++l) {
      EXPECT_EQ(used.layers()[l].weights, fresh.layers()[l].weights) << l;
      EXPECT_EQ(used.layers()[l].biases, fresh.layers()[l].biases) << l;
    }
  }
}

// A batch wider than the passes' scratch space runs in parts that add up
// to the same step and the same outputs.
TEST(NetworkTest, WideBatchesRunInParts) {
  // 1 -> 300000 -> 2: one pass holds only a few rows of the hidden layer.
  Network net = Network::fromJson({{"format", "neurolith.net"},
                                   {"inputSize", 1},
                                   {"layers",
                                    {layerJson("wide", 1, "relu", {0}, {0}), layerJson("out", 2, "linear", {0, 0}, {0, 0})}}},
                                  nullptr)
                    .value();
  // The network is loaded with a hidden width of 1 and widened by hand, which avoids writing out
  // 1.2 million numbers as JSON.
  const size_t width = 300000;
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> u(-1, 1);
  DenseLayer& wide = net.layers()[0];
  DenseLayer& out = net.layers()[1];
  // Both sizes have to change together, since one layer's outputs are the next one's inputs. The
  // weights then need 300000 * 1 and 2 * 300000 entries, while the output layer keeps its two
  // biases.
  wide.outputs = out.inputs = width;
  wide.weights.resize(width);
  wide.biases.resize(width);
  out.weights.resize(2 * width);
  for (float& w : wide.weights) w = u(rng);
  for (float& b : wide.biases) b = u(rng);
  // Smaller weights keep the sum over 300000 hidden values moderate.
  for (float& w : out.weights) w = u(rng) / 100;
  auto examples = randomExamples(9, 1, 2, 6);
  std::vector<bool> all(2, true);
  Network batched = net;
  double loss = batched.sgdStep(pointers(examples), Objective::SquaredError, 0.1f, all);
  std::vector<double> mean(moves(net, net).size(), 0.0);
  double meanLoss = 0;
  std::vector<float> inputs, outputs;
  for (const Example& e : examples) {
    Network single = net;
    meanLoss += single.sgdStep({&e}, Objective::SquaredError, 0.1f, all) / 9;
    auto m = moves(net, single);
    for (size_t k = 0; k < m.size(); ++k) mean[k] += m[k] / 9;
    inputs.push_back(e.input[0]);
  }
  // Sums of 300000 terms in float, in another order in a batch than alone.
  auto close = [](double a, double b) { return std::fabs(a - b) <= 1e-5 * (1 + std::fabs(b)); };
  // The allowed error is 1e-5 times one plus the size of the expected value, so it remains usable
  // for values near zero.
  EXPECT_PRED2(close, loss, meanLoss);
  auto m = moves(net, batched);
  // ASSERT rather than EXPECT stops at the first difference instead of reporting up to 1.2 million
  // of them.
  for (size_t k = 0; k < m.size(); ++k) ASSERT_NEAR(m[k], mean[k], 1e-6) << k;
  net.forward(inputs.data(), inputs.size(), outputs);
  ASSERT_EQ(outputs.size(), 18u);
  for (size_t r = 0; r < examples.size(); ++r) {
    auto one = net.forward(examples[r].input);
    EXPECT_PRED2(close, outputs[r * 2], one[0]);
    EXPECT_PRED2(close, outputs[r * 2 + 1], one[1]);
  }
}

// An in-memory data source for the classifier tests. Every request builds a new point with its own
// copy of the values under the names "data" and "label". The index is not checked, so it has to
// lie below numberOfDataPoints.
class Points : public HVDataSource {
 public:
  void add(std::vector<float> data, float label) { fPoints.push_back({std::move(data), label}); }
  int32_t numberOfDataPoints() override { return static_cast<int32_t>(fPoints.size()); }
  std::shared_ptr<HVDataPoint> dataPointAtIndex(int32_t index) override {
    auto point = std::make_shared<HVDataPoint>();
    auto data = std::make_shared<std::vector<float>>(fPoints[index].first);
    // This shared_ptr points at the floats but shares ownership of the whole vector, so the values
    // live as long as the point holds them.
    point->setData(std::shared_ptr<const float>(data, data->data()), data->size(), "data");
    // The array form of the deleter is needed because the label is allocated with new[].
    point->setData(std::shared_ptr<const float>(new float[1]{fPoints[index].second}, std::default_delete<float[]>()), 1,
                   "label");
    return point;
  }

 private:
  std::vector<std::pair<std::vector<float>, float>> fPoints;
};

// On a refused description it records the failure and returns null.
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
  // Larger than the one point available, so the epoch consists of a single partial batch and the
  // callback runs once, with iteration 0.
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
  // The loss is measured before the update: zero weights give each class 0.5, and -ln 0.5 = ln 2.
  EXPECT_NEAR(*loss, std::log(2.0), 1e-6);
  EXPECT_EQ(iterations, std::vector<int>{0});
  auto w = def->weightsForLayer("out");
  auto b = def->biasesForLayer("out");
  EXPECT_EQ(w->dims, (std::vector<size_t>{2, 2}));
  EXPECT_EQ(b->dims, (std::vector<size_t>{2}));
  // One row per output: -0.1 * -0.5 * [1, 2] = [0.05, 0.1] for class 0 and the opposite for class
  // 1. The biases move by -0.1 * dz.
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
  // The first epoch moves the weight by 0.1 * 0.5 * 1 = 0.05. The rate is then multiplied by 0, so
  // the second epoch has to leave it there.
  EXPECT_NEAR(def->weightsForLayer("out")->data[0], 0.05f, 1e-7);
}

TEST(NetworkTest, FrozenLayersStayUnchanged) {
  auto def = modelDef({layerJson("hidden", 2, "tanh", {0.5f, -0.2f, 0.1f, 0.3f}, {0.1f, 0}),
                       layerJson("out", 2, "linear", {0.2f, 0.4f, -0.3f, 0.1f}, {0, 0})},
                      2);
  std::string why;
  // One unknown name is enough to refuse the whole list, even though "out" exists.
  EXPECT_FALSE(def->configureLayersToTrain({"out", "nope"}, false, &why));
  ASSERT_TRUE(def->configureLayersToTrain({"out"}, false, &why));
  auto hiddenBefore = def->weightsForLayer("hidden");
  // The comparison at the end relies on this result keeping the old values while the model trains.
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
  // The layer takes 2 inputs and has 2 outputs, so a point needs exactly two values and a label of
  // exactly 0 or 1. A label of 2 is the first beyond the classes.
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
  // In turn: an unknown format, no layers, 3 weights where 2 * 2 are needed, an unknown
  // activation, two layers with the same name, and a layer whose declared size is far too large
  // although its weights are empty.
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

TEST(NetworkTest, NetworksAboveTheLimitsNameTheLimitAndTheSize) {
  std::string streamed = R"({"format": "neurolith.net", "inputSize": 2, "layers": [{"name": "a", "outputs": 2, "weights": [)";
  // Each zero takes at most two characters with its comma, and 64 more cover the closing text, so
  // the long string is not reallocated while it grows.
  streamed.reserve(streamed.size() + 2 * (Network::kMaxParameters + 1) + 64);
  // Runs up to and including the limit, so it writes one weight too many. The declared shape needs
  // just 2 * 2 + 2 = 6 parameters, so the refusal has to come from counting the values themselves.
  for (size_t k = 0; k <= Network::kMaxParameters; ++k) streamed += k ? ",0" : "0";
  streamed += R"(], "biases": [0, 0]}]})";
  const struct {
    const char* name;
    std::string text;
    std::string why;
  } cases[] = {
      {"declared", Value{{"format", "neurolith.net"}, {"inputSize", 4096}, {"layers", {layerJson("a", 4096, "linear", {}, {})}}}.dump(),
       "network too large: 16781312 parameters, above the limit of 8388608"},
      {"streamed", streamed, "network too large: its weights and biases hold more than the limit of 8388608 parameters"},
      {"nested", std::string(100000, '[') + std::string(100000, ']'), "model file nested deeper than 64 levels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_FALSE(Network::fromText(c.text, &why));
    // The full text is compared, so a change to the wording or to a limit has to be made here too.
    EXPECT_EQ(why, c.why);
  }
}

}  // namespace
}  // namespace neurolith
