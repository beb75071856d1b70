/*
 * Trains networks whose weights start at zero, so the softmax is uniform and one gradient step can
 * be worked out by hand. The helpers build the network text, turn a recipe, class letters and
 * float rows into a data source, and compute the deltas that step must give. Two evaluators run on
 * these inputs, and the wrapper that cuts rows and picks labels for the second is also checked by
 * itself. A failure inside the first evaluator's utility comes back as an error beside a result
 * with empty arrays, while the second evaluator's failures return no result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/log/Log.h"
#include "statistics/tallyrunner/ObrinRLDEvaluationDataSource.h"
#include "statistics/tallyrunner/ObrinRLDEvaluationDataSourceNeurolithWrapper.h"
#include "statistics/tallyrunner/ObrinRLDKaldiEvaluator.h"
#include "statistics/tallyrunner/ObrinRLDNeurolithEvaluator.h"
#include "statistics/tallyrunner/tests/TestSupport.h"

namespace tallyrunner {
namespace {

using testing::floatsData;
using testing::floatsOf;
using testing::TempDir;

// With six slots these targets sum to 0.9999 + 5 * 0.0001 = 1.0004 rather than 1, so the sum has
// to stay in the expected gradient and loss.
constexpr double kHot = 0.9999, kCold = 0.0001;

// Zero weights and biases with a linear activation make every output 0 for whatever input. When
// layers are chained, the inputs of one must equal the outputs of the one before.
Value zeroLayer(const std::string& name, size_t inputs, size_t outputs) {
  return {{"name", name},
          {"outputs", outputs},
          {"activation", "linear"},
          {"weights", std::vector<float>(inputs * outputs, 0.0f)},
          {"biases", std::vector<float>(outputs, 0.0f)}};
}

std::string network(size_t inputs, std::vector<Value> layers) {
  return Value{{"format", "neurolith.net"}, {"inputSize", inputs}, {"layers", Value(layers)}}.dump();
}

// Pairs classes and rows by index, so classes needs at least as many entries as rows. A refused
// recipe is recorded with ADD_FAILURE, because the ASSERT macros can only be used in functions
// returning void; the caller then gets a null pointer.
std::unique_ptr<ObrinRLDEvaluationDataSource> source(const Value& recipe, const std::vector<std::string>& classes,
                                                     const std::vector<std::vector<float>>& rows) {
  Value infos = Value::array();
  std::vector<DataRef> datas;
  for (size_t i = 0; i < rows.size(); ++i) {
    infos.push_back({{"Class", classes[i]}});
    datas.push_back(floatsData(rows[i]));
  }
  std::optional<Error> error;
  auto ds = ObrinRLDEvaluationDataSource::initWithRecipe(recipe, infos, datas, &error);
  if (!ds) ADD_FAILURE() << error->description;
  return ds;
}

// Softmax cross-entropy from zero weights: every probability is 1/n, so
// dL/dz_j = sum(t) / n - t_j, and one step moves b_j by -rate * dz_j and
// W_jk by -rate * dz_j * x_k.
std::vector<double> oneStepDeltas(const std::vector<double>& target, const std::vector<double>& x, double rate) {
  // For targets {1, 0, 0, 0, 0, 0}, x = {1, 2} and rate 0.1, dz_0 = 1/6 - 1 = -0.8333. Output 0
  // then gets weight deltas 0.0833 and 0.1667 and bias delta 0.0833; each other output gets
  // -0.0167, -0.0333 and -0.0167.
  double sum = 0;
  for (double t : target) sum += t;
  std::vector<double> dz;
  for (double t : target) dz.push_back(sum / static_cast<double>(target.size()) - t);
  std::vector<double> deltas;
  // The order is part of the expectation: the weights output by output, then all biases.
  // expectNear compares position by position, so a transposed weight matrix would fail.
  for (double d : dz)
    for (double xk : x) deltas.push_back(-rate * d * xk);
  for (double d : dz) deltas.push_back(-rate * d);
  return deltas;
}

// The size check stops the helper before expected is indexed out of range. ASSERT_EQ returns only
// from this helper, so the calling test goes on after it.
void expectNear(const Value& layer, const std::vector<double>& expected) {
  std::vector<float> got = floatsOf(layer);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-6) << i;
}

TEST(KaldiEvaluatorTest, SplicedFeaturesAndSoftTargets) {
  TempDir dir;
  auto model = dir.write("speech.net", network(4, {zeroLayer("affine", 4, 6)}));
  // Each value equals its index, so the features that reach the weights show which positions the
  // splice took. Class C is slot 2, the hot one in the expected targets.
  auto ds = source({{"InputSplice", {2, 5}}, {"LearningRate", 0.1}}, {"C"}, {{0, 1, 2, 3, 4, 5, 6, 7}});
  ObrinRLDKaldiEvaluator evaluator;
  // Starts with an error already set, so the test shows that a successful run clears it; an empty
  // optional could not tell.
  std::optional<Error> error = inputError("stale");
  auto result = evaluator.evaluateWithModelURL(model, *ds, &error);
  ASSERT_TRUE(result);
  EXPECT_FALSE(error);
  ASSERT_EQ((*result)["ModelDeltas"].size(), 1u);
  // Values at indices 2 to 5 inclusive.
  expectNear((*result)["ModelDeltas"][0], oneStepDeltas({kCold, kCold, kHot, kCold, kCold, kCold}, {2, 3, 4, 5}, 0.1));
  // This evaluator names the updated layers by position, whereas the Neurolith one gives their
  // names.
  EXPECT_EQ((*result)["UpdatedModelIndices"], Value::array({0}));
  ASSERT_EQ((*result)["trainingLosses"].size(), 1u);
  // Loss at zero weights: -sum(t) * ln(1/6).
  EXPECT_NEAR((*result)["trainingLosses"][0].get<double>(), 1.0004 * std::log(6.0), 1e-5);
}

TEST(KaldiEvaluatorTest, ClassLearningRateOfRecordZeroAppliesToAllRecords) {
  TempDir dir;
  auto model = dir.write("speech.net", network(2, {zeroLayer("affine", 2, 6)}));
  // Class E is index 4, so its rate is 0.5 and the general rate of 0.01 must not be used.
  // BatchSize 2 puts both records into one step; two batches would move the weights twice.
  Value recipe = {{"InputSplice", {0, 1}}, {"LearningRate", 0.01}, {"BatchSize", 2},
                  {"ClassLearningRates", {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}}};
  auto ds = source(recipe, {"E", "E"}, {{1, 2}, {1, 2}});
  ObrinRLDKaldiEvaluator evaluator;
  auto result = evaluator.evaluateWithModelURL(model, *ds, nullptr);
  ASSERT_TRUE(result);
  // Two equal records in one batch step like one record, at rate 0.5.
  expectNear((*result)["ModelDeltas"][0], oneStepDeltas({kCold, kCold, kCold, kCold, kHot, kCold}, {1, 2}, 0.5));

  // An empty list counts as no class rates at all: the step falls back to LearningRate 0.01.
  recipe["ClassLearningRates"] = Value::array();
  ds = source(recipe, {"E", "E"}, {{1, 2}, {1, 2}});
  result = evaluator.evaluateWithModelURL(model, *ds, nullptr);
  expectNear((*result)["ModelDeltas"][0], oneStepDeltas({kCold, kCold, kCold, kCold, kHot, kCold}, {1, 2}, 0.01));

  // Two rates cannot cover class index 4. This is refused with no result, unlike the utility
  // failures tested below, which return empty arrays.
  recipe["ClassLearningRates"] = {0.1, 0.2};
  ds = source(recipe, {"E", "E"}, {{1, 2}, {1, 2}});
  std::optional<Error> error;
  EXPECT_FALSE(evaluator.evaluateWithModelURL(model, *ds, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain, "RLD Obrin Evaluator");
}

TEST(KaldiEvaluatorTest, FrozenComponentsAndUtilityFailures) {
  TempDir dir;
  auto model = dir.write("speech.net", network(2, {zeroLayer("hidden", 2, 3), zeroLayer("out", 3, 6)}));
  // Freezing component 0 leaves only the second layer to report, with 3 * 6 weights and 6 biases,
  // 24 values in all.
  auto ds = source({{"InputSplice", {0, 1}}, {"FrozenComponentIds", "0"}}, {"A"}, {{1, 2}});
  ObrinRLDKaldiEvaluator evaluator;
  auto result = evaluator.evaluateWithModelURL(model, *ds, nullptr);
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)["UpdatedModelIndices"], Value::array({1}));
  ASSERT_EQ((*result)["ModelDeltas"].size(), 1u);
  EXPECT_EQ((*result)["ModelDeltas"][0].size(), 3u * 6 + 6);

  // A failure inside the utility leaves empty outputs and gives its reason.
  struct Case {
    const char* name;
    Value recipe;
    std::string reason;
  };
  // The splice {0, 2} is inclusive and gives three features to a network with two inputs. The
  // network has components 0 and 1, so "7" matches none. Mapping slot 5 to an empty string drops
  // it, which leaves five targets for six outputs.
  std::vector<Case> cases = {
      {"features do not fit the network", {{"InputSplice", {0, 2}}}, "feature vector does not match the network input"},
      {"unknown objective", {{"InputSplice", {0, 1}}, {"ObjectiveFunction", "ctc"}}, "unknown objective function"},
      {"unknown component", {{"InputSplice", {0, 1}}, {"FrozenComponentIds", "7"}}, "bad frozen component list"},
      {"targets after a drop do not fit", {{"InputSplice", {0, 1}}, {"LabelMap", {{"5", ""}}}},
       "target vector does not match the network output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The row has three values so that the splice {0, 2} fits the row itself and the mismatch
    // first shows at the network.
    auto failing = source(c.recipe, {"A"}, {{1, 2, 3}});
    std::optional<Error> error;
    auto r = evaluator.evaluateWithModelURL(model, *failing, &error);
    // The result is present although the run failed, so a caller has to look at the error and not
    // just at whether a result came back.
    ASSERT_TRUE(r);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 0);
    EXPECT_EQ(error->description, "Backpropagation failed: " + c.reason);
    EXPECT_EQ((*r)["ModelDeltas"], Value::array());
    EXPECT_EQ((*r)["trainingLosses"], Value::array());
    EXPECT_EQ((*r)["UpdatedModelIndices"], Value::array());
  }
}

TEST(NeurolithWrapperTest, PointDataAndLabels) {
  auto ds = source({{"InputSplice", {2, 5}}, {"LabelMap", Value::object()}}, {"C"}, {{0, 1, 2, 3, 4, 5, 6, 7}});
  ObrinRLDEvaluationDataSourceNeurolithWrapper wrapper(*ds);
  EXPECT_EQ(wrapper.numberOfDataPoints(), 1);
  auto point = wrapper.dataPointAtIndex(0);
  ASSERT_TRUE(point);
  const auto* data = point->dataForKey("data");
  ASSERT_TRUE(data);
  // Values at indices 2 to 4: the splice's end is exclusive here.
  ASSERT_EQ(data->size, 3u);
  EXPECT_EQ(std::vector<float>(data->values.get(), data->values.get() + 3), (std::vector<float>{2, 3, 4}));
  // The label is the index of the hot slot stored as a float: class C gives 2.
  EXPECT_EQ(point->dataForKey("label")->values.get()[0], 2.0f);

  // The entry "0": "2" merges slot 2 into slot 0, so the same class C record is now labelled 0.
  auto merged = source({{"InputSplice", {2, 5}}, {"LabelMap", {{"0", "2"}}}}, {"C"}, {{0, 1, 2, 3, 4, 5, 6, 7}});
  ObrinRLDEvaluationDataSourceNeurolithWrapper mergedWrapper(*merged);
  EXPECT_EQ(mergedWrapper.dataPointAtIndex(0)->dataForKey("label")->values.get()[0], 0.0f);

  // With the class's slot dropped no slot is hot: the label is the class itself.
  auto dropped = source({{"InputSplice", {2, 5}}, {"LabelMap", {{"2", ""}}}}, {"C"}, {{0, 1, 2, 3, 4, 5, 6, 7}});
  ObrinRLDEvaluationDataSourceNeurolithWrapper droppedWrapper(*dropped);
  EXPECT_EQ(droppedWrapper.dataPointAtIndex(0)->dataForKey("label")->values.get()[0], 2.0f);
  // The source has one record, so index 1 is past the end and yields no data point.
  EXPECT_FALSE(droppedWrapper.dataPointAtIndex(1));
}

// The member order matters: dir must be constructed before model, whose initializer writes into
// it. The model file lasts as long as the fixture.
struct NeurolithFixture {
  TempDir dir;
  std::filesystem::path model = dir.write("model.json", network(2, {zeroLayer("hidden", 2, 2), zeroLayer("out", 2, 6)}));
};

TEST(NeurolithEvaluatorTest, TrainsInBatchesOf32WhateverTheRecipeSays) {
  TempDir dir;
  auto model = dir.write("model.json", network(2, {zeroLayer("out", 2, 6)}));
  // The third value lies outside the exclusive splice {0, 2}. Were it taken in, the features would
  // no longer fit the two inputs.
  std::vector<std::vector<float>> rows(16, {1, 2, 9});
  // Sixteen records at the recipe's batch size of 8 would make two steps, and the second would no
  // longer start from zero weights. The one-step deltas expected below therefore fail if the
  // recipe's size is used.
  auto ds = source({{"InputSplice", {0, 2}}, {"LearningRate", 0.1}, {"BatchSize", 8}, {"TrainLayers", {"out"}}},
                   std::vector<std::string>(16, "A"), rows);
  // Created before the run so that the lines logged during it are there to check.
  platform::log::Capture capture;
  ObrinRLDNeurolithEvaluator evaluator;
  std::optional<Error> error;
  auto result = evaluator.evaluateWithModelURL(model, *ds, &error);
  ASSERT_TRUE(result) << error->description;
  // 16 equal records in one batch of 32: a single step from zero weights.
  ASSERT_EQ((*result)["ModelDeltas"].size(), 1u);
  // The targets are exactly 1 and 0 here, not the soft values of the Kaldi evaluator. They sum to
  // 1, so the loss below is plain ln 6, about 1.7918.
  expectNear((*result)["ModelDeltas"][0], oneStepDeltas({1, 0, 0, 0, 0, 0}, {1, 2}, 0.1));
  EXPECT_EQ((*result)["UpdatedModelIndices"], Value::array({"out"}));
  EXPECT_NEAR((*result)["TrainingLoss"].get<double>(), std::log(6.0), 1e-5);
  EXPECT_NEAR((*result)["TrainingLosses"]["loss"].get<double>(), std::log(6.0), 1e-5);
  // The recipe's batch size is still logged once, although training does not batch by it.
  EXPECT_EQ(capture.count("batch size 8 ,"), 1u);
  EXPECT_TRUE(capture.contains("fit: iter=0 metrics="));
  EXPECT_TRUE(capture.contains("Finished training neurolith network"));
}

TEST(NeurolithEvaluatorTest, DeltasPerTrainedLayerInRecipeOrder) {
  NeurolithFixture f;
  // The recipe lists the layers in the reverse of the network's order. The differing sizes, 2 * 6
  // + 6 = 18 for out and 2 * 2 + 2 = 6 for hidden, show that the deltas follow the same order as
  // the names. Values are not compared, since the one-step formula covers neither two iterations
  // nor two layers.
  auto ds = source({{"InputSplice", {0, 2}}, {"TrainLayers", {"out", "hidden"}}, {"NumLocalIterations", 2}},
                   {"A", "B"}, {{1, 2, 0}, {2, 1, 0}});
  ObrinRLDNeurolithEvaluator evaluator;
  auto result = evaluator.evaluateWithModelURL(f.model, *ds, nullptr);
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)["UpdatedModelIndices"], Value::array({"out", "hidden"}));
  ASSERT_EQ((*result)["ModelDeltas"].size(), 2u);
  EXPECT_EQ((*result)["ModelDeltas"][0].size(), 2u * 6 + 6);
  EXPECT_EQ((*result)["ModelDeltas"][1].size(), 2u * 2 + 2);
}

TEST(NeurolithEvaluatorTest, EmptyLayersToTrainGiveEmptyDeltas) {
  NeurolithFixture f;
  // Without TrainLayers the run still succeeds and reports a loss; both lists are present but
  // empty.
  auto ds = source({{"InputSplice", {0, 2}}}, {"A"}, {{1, 2, 0}});
  ObrinRLDNeurolithEvaluator evaluator;
  auto result = evaluator.evaluateWithModelURL(f.model, *ds, nullptr);
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)["ModelDeltas"], Value::array());
  EXPECT_EQ((*result)["UpdatedModelIndices"], Value::array());
  EXPECT_TRUE((*result).contains("TrainingLoss"));
}

TEST(NeurolithEvaluatorTest, FailuresReturnNothingWithTheError) {
  struct Case {
    const char* name;
    std::string modelContents;
    Value recipe;
    const char* domain;
  };
  std::string good = network(2, {zeroLayer("hidden", 2, 2), zeroLayer("out", 2, 6)});
  // The first two models fail to compile and carry the model library's error domain; the rest
  // compile and fail in the evaluator. With the exclusive end, {0, 1} gives one feature for two
  // inputs, and "8" is not among the slots 0 to 5.
  std::vector<Case> cases = {
      {"model does not compile", "{]", {{"InputSplice", {0, 2}}}, "com.orvane.inferix"},
      {"tree model is not a network", Value{{"learner", Value::object()}}.dump(), {{"InputSplice", {0, 2}}}, "com.orvane.inferix"},
      {"unknown layer", good, {{"InputSplice", {0, 2}}, {"TrainLayers", {"out", "nope"}}}, "RLD Obrin Evaluator"},
      {"record does not fit the network", good, {{"InputSplice", {0, 1}}}, "RLD Obrin Evaluator"},
      {"bad label map", good, {{"InputSplice", {0, 2}}, {"LabelMap", {{"8", "1"}}}}, "RLD Obrin Evaluator"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto model = dir.write("model.json", c.modelContents);
    // source() records a test failure when a recipe is refused at construction, so the bad label
    // map has to pass here and come up during the evaluation.
    auto ds = source(c.recipe, {"A"}, {{1, 2, 0}});
    platform::log::Capture capture;
    ObrinRLDNeurolithEvaluator evaluator;
    std::optional<Error> error;
    EXPECT_FALSE(evaluator.evaluateWithModelURL(model, *ds, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, c.domain);
    // The domain is a char pointer, so it is wrapped in a std::string to compare the text and not
    // the addresses.
    if (std::string(c.domain) == "com.orvane.inferix") {
      EXPECT_TRUE(capture.contains("Failed to compile neurolith model"));
    }
  }
}

}  // namespace
}  // namespace tallyrunner
