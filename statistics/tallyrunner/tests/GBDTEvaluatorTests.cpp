/*
 * Runs the gradient evaluator on a stump model and four small records, and compares the sums it
 * reports with values worked out by hand from kA and kH. Fixture writes the model, builds the
 * records and passes a recipe through the data source to the evaluator; expectVector then unpacks
 * the resulting vector. Further tests cover the static step functions, the class-to-target rule
 * and the failures that give an empty dictionary. The last test trains models with the xgboost
 * tool and demands the same margins from the evaluator's own prediction path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "platform/log/Log.h"
#include "statistics/tallyrunner/GBDTEvaluator.h"
#include "statistics/tallyrunner/ObrinRLDEvaluationDataSource.h"
#include "statistics/tallyrunner/tests/TestSupport.h"

namespace tallyrunner {
namespace {

using testing::floatsData;
using testing::floatsOf;
using testing::TempDir;

using testing::stumpModel;

// a = sigmoid(-0.5) = 1 - sigmoid(0.5); first-order gradients of the three
// valid records are a, -a, -a; second-order all a * (1 - a).
constexpr double kA = 0.3775406687981454;
constexpr double kH = 0.2350037122015945;

// Records of 11 features; the model reads feature 0, the questions 1, 2 and 10.
// r0 [1.4, 0, 0.5, .., 0] class A (target 0), r1 [1.5, 1, 1.5, .., 2] class B,
// r2 [1.6, 2, 2.5, .., 2] class D, r3 class E (skipped without a label map).
struct Fixture {
  TempDir dir;
  std::filesystem::path model;
  // Entry i gives the class of datas[i], so the two lists have to keep the same length and order.
  Value infos = Value::array({{{"Class", "A"}}, {{"Class", "B"}}, {{"Class", "D"}}, {{"Class", "E"}}});
  std::vector<DataRef> datas;

  Fixture() {
    model = dir.write("model.json", stumpModel(11).dump());
    auto row = [](float f0, float f1, float f2, float f10) {
      std::vector<float> r(11, 0.0f);
      r[0] = f0, r[1] = f1, r[2] = f2, r[10] = f10;
      return floatsData(r);
    };
    // The nines in r3 lie far above every split, so the record would show up in the right-hand
    // sums if it were not skipped.
    datas = {row(1.4f, 0, 0.5f, 0), row(1.5f, 1, 1.5f, 2), row(1.6f, 2, 2.5f, 2), row(9, 9, 9, 9)};
  }

  // Takes the recipe by value because it adds the splice to it, replacing one the caller may have
  // set. Both ends of the splice count: features 0 to 10 are kept, and the questions on feature 10
  // need the last one.
  std::optional<Value> evaluate(Value recipe, std::optional<Error>* error = nullptr) {
    recipe["InputSplice"] = {0, 10};
    auto ds = ObrinRLDEvaluationDataSource::initWithRecipe(recipe, infos, datas, nullptr);
    GBDTEvaluator evaluator;
    return evaluator.evaluateWithModelURL(model, *ds, error);
  }
};

// A failed ASSERT in here leaves this helper but not the test that called it. The size checks come
// first because the loop indexes the decoded vector by the expected length.
void expectVector(const Value& result, const std::vector<double>& expected) {
  ASSERT_TRUE(result.contains("ModelDeltas")) << result.dump();
  ASSERT_EQ(result["ModelDeltas"].size(), 1u);
  std::vector<float> got = floatsOf(result["ModelDeltas"][0]);
  ASSERT_EQ(got.size(), expected.size()) << result["ModelDeltas"].dump();
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-6) << "element " << i;
}

TEST(GBDTEvaluatorTest, ResultLayoutsOfOneQuestion) {
  const double a = kA;
  // Gradients are a, -a, -a. Feature 2 split at 1 gives left a, right -2a; at 2 it gives left 0,
  // right -a; feature 10 at 1 gives left a, right -2a. The expected order is all left sums, then
  // all right sums, with feature 2 ahead of 10. Features thus sort as numbers, though "10" comes
  // before "2" as text.
  Value splits = {{"10", {1}}, {"2", {1, 2}}};
  struct Case {
    const char* name;
    Value flags;
    // With both sides off, the three left sums are followed by a single value: the node's total a
    // - 2a when node sums are on, otherwise one right sum of -2a.
    std::vector<double> expected;
  };
  // Differences keep the first element and are taken within the left and right halves separately.
  // Per feature, the lefts of feature 2 go from (a, 0) to (a, -a) and its rights from (-2a, -a) to
  // (-2a, a). Per node, the lefts (a, -a, a) then become (a, -2a, 2a) and the rights (-2a, a, -2a)
  // become (-2a, 3a, -3a). A weight vector whose size does not match leaves the result as it is.
  std::vector<Case> cases = {
      {"both sides off, node sums on",
       {{"ReportGradientsBothSidesOfSplit", false}, {"ReportNodeSumGradients", true}},
       {a, 0, a, a - 2 * a}},
      {"both sides off, node sums off",
       {{"ReportGradientsBothSidesOfSplit", false}, {"ReportNodeSumGradients", false}},
       {a, 0, a, -2 * a}},
      {"both sides on", {{"ReportGradientsBothSidesOfSplit", true}}, {a, 0, a, -2 * a, -a, -2 * a}},
      {"per-feature differences",
       {{"ReportPerFeatureResultDifference", true}},
       {a, -a, a, -2 * a, a, -2 * a}},
      {"per-feature then per-node differences",
       {{"ReportPerFeatureResultDifference", true}, {"ReportPerNodeResultDifference", true}},
       {a, -2 * a, 2 * a, -2 * a, 3 * a, -3 * a}},
      {"translated", {{"TranslateVector", {1, 1, 1, 1, 1, 1}}}, {a + 1, 1, a + 1, 1 - 2 * a, 1 - a, 1 - 2 * a}},
      {"weighted", {{"WeightVector", {2, 2, 2, 2, 2, 0}}}, {2 * a, 0, 2 * a, -4 * a, -2 * a, 0}},
      {"weight vector of another size", {{"WeightVector", Value::array()}}, {a, 0, a, -2 * a, -a, -2 * a}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    Value recipe = c.flags;
    recipe["GBDTQuestions"] = {{{"splits", splits}}};
    // Leaves first-order sums alone in the vector; otherwise second-order sums would follow them
    // and double its length.
    recipe["ComputeSecondOrderGradients"] = false;
    auto result = f.evaluate(recipe);
    ASSERT_TRUE(result);
    expectVector(*result, c.expected);
  }
}

TEST(GBDTEvaluatorTest, SecondOrderResultsFollowFirstOrderAndMetrics) {
  Fixture f;
  // Has to exist before the evaluation, since the messages checked below are logged during it.
  platform::log::Capture capture;
  // With no compute flag in the recipe both orders are calculated, so the vector is first-order
  // left and right, then second-order left and right.
  auto result = f.evaluate({{"GBDTQuestions", {{{"splits", {{"0", {1.5}}}}}}}});
  ASSERT_TRUE(result);
  // Split at 1.5: r0 and r1 (value 1.5 goes left) against r2.
  expectVector(*result, {kA - kA, -kA, 2 * kH, kH});
  // The four elements are 0, -0.3775, 0.4700 and 0.2350, so the absolute values add up to 1.0826
  // and the root of the squares is 0.6471.
  EXPECT_NEAR((*result)["L1Norm"].get<double>(), kA + 3 * kH, 1e-6);
  EXPECT_NEAR((*result)["L2Norm"].get<double>(), std::sqrt(kA * kA + 5 * kH * kH), 1e-6);
  // Scores -0.5, 0.5, 0.5 against targets 0, 1, 1.
  EXPECT_NEAR((*result)["SumAbsolutePredictionError"].get<double>(), 1.5, 1e-6);
  // A score of 0.5 counts as 0: only r0 is right.
  EXPECT_EQ((*result)["SumAccuratePredictions"], 1);
  EXPECT_EQ((*result)["NumberTrainingRecords"], 3);
  EXPECT_EQ(capture.count("Skipping invalid data point."), 1u);
  // The count on the device includes the class E record; the count used for training does not.
  EXPECT_TRUE(capture.contains("Number of records on device = 4"));
  EXPECT_TRUE(capture.contains("Number of records used for GBDT training = 3"));
}

TEST(GBDTEvaluatorTest, DecisionPathsSelectTheNode) {
  struct Case {
    // Each step is feature, value, direction, and a record must pass every step. Both comparisons
    // are strict, so r1 with exactly 1.5 drops out whichever way the step points. A split differs
    // here: it sends an equal value left.
    Value path;
    std::vector<double> expected;  // first-order L(1, 0.5), R(1, 0.5)
  };
  // In the last case feature 0 above 1.45 keeps r1 and r2, then feature 1 below 1.5 keeps r1
  // alone. Its feature 1 is 1, right of the split at 0.5, which gives (0, -a).
  std::vector<Case> cases = {
      {{{0, 1.5, 1}}, {kA, 0}},         // only 1.4 < 1.5
      {{{0, 1.5, 0}}, {0, -kA}},        // only 1.6 > 1.5
      {{{0, 1.5, 7}}, {0, -kA}},        // any other direction is "greater"
      {Value::array(), {kA, -2 * kA}},  // every record
      {{{0, 1.45, 0}, {1, 1.5, 1}}, {0, -kA}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.dump());
    Fixture f;
    auto result = f.evaluate({{"ComputeSecondOrderGradients", false},
                              {"GBDTQuestions", {{{"decisionPath", c.path}, {"splits", {{"1", {0.5}}}}}}}});
    ASSERT_TRUE(result);
    expectVector(*result, c.expected);
  }
}

// Without any question the evaluation still succeeds: ModelDeltas holds one entry, and that entry
// has no elements.
TEST(GBDTEvaluatorTest, DefaultQuestionGivesAnEmptyVector) {
  Fixture f;
  auto result = f.evaluate(Value::object());
  ASSERT_TRUE(result);
  expectVector(*result, {});
  EXPECT_EQ((*result)["L1Norm"], 0.0);
}

TEST(GBDTEvaluatorTest, TargetsFromClassesAndLabelMap) {
  GBDTEvaluator e;
  struct Case {
    int64_t c;
    Value map;
    // Without a map, classes 0 and 2 give target 0, classes 1 and 3 give 1, and anything else
    // gives -1 for "no target". A map with entries replaces this rule entirely, so class 0 becomes
    // -1 under {"4": 1}.
    Value expected;
  };
  std::vector<Case> cases = {
      {0, Value::object(), 0}, {2, Value::object(), 0}, {1, Value::object(), 1}, {3, Value::object(), 1},
      {4, Value::object(), -1}, {5, Value::object(), -1}, {4, {{"4", 1}}, 1}, {0, {{"4", 1}}, -1},
      {2, {{"2", 0.25}}, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.c) + " " + c.map.dump());
    EXPECT_EQ(e.convertToTargetWithGroundTruth(c.c, c.map), c.expected);
  }
  Fixture f;
  // With this map r3 is the one record that has a target, while the other three lose theirs, so
  // the count turns from 3 to 1.
  auto result = f.evaluate({{"LabelMap", {{"4", 1}}}, {"GBDTQuestions", {{{"splits", {{"0", {1.5}}}}}}}});
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)["NumberTrainingRecords"], 1);
}

TEST(GBDTEvaluatorTest, StepFunctions) {
  EXPECT_FLOAT_EQ(GBDTEvaluator::sigmoidWithValue(0), 0.5f);
  // The argument is a raw score, not a probability: sigmoid(0.5) - 1 = 0.6225 - 1 = -0.3775. The
  // second-order value is 0.6225 * 0.3775 = 0.2350.
  EXPECT_NEAR(GBDTEvaluator::firstOrderGradientWithPrediction(0.5, 1.0f), -kA, 1e-7);
  EXPECT_NEAR(GBDTEvaluator::secondOrderGradientWithPrediction(0.5), kH, 1e-7);
  EXPECT_EQ(GBDTEvaluator::differenceArrayWithArray({}), std::vector<float>{});
  // The first element stays, then each one minus its predecessor: 3, 5 - 3, 4 - 5.
  EXPECT_EQ(GBDTEvaluator::differenceArrayWithArray({3, 5, 4}), (std::vector<float>{3, 2, -1}));
  GBDTEvaluator::Vectors rows = {{1.5f}, {1.6f}};
  // Gradient i belongs to row i. The value 1.5 equals the split and goes left, 1.6 goes right.
  auto [left, right] = GBDTEvaluator::computeSumOfGradientsLeftAndRightOfSplitWithFeature(0, 1.5f, rows, {0.25f, 0.5f});
  EXPECT_FLOAT_EQ(left, 0.25f);
  EXPECT_FLOAT_EQ(right, 0.5f);
}

TEST(GBDTEvaluatorTest, FailuresGiveAnEmptyDictionary) {
  struct Case {
    const char* name;
    Value recipe;
    // Tells two kinds of failure apart. Having nothing to compute or no usable record gives an
    // empty dictionary without an error, while a question that does not fit the records also sets
    // one. Records hold features 0 to 10, so 11 is the first index refused.
    bool withError;
  };
  std::vector<Case> cases = {
      {"both compute flags off", {{"ComputeFirstOrderGradients", false}, {"ComputeSecondOrderGradients", false}}, false},
      {"no valid record", {{"LabelMap", {{"9", 1}}}}, false},
      {"split feature beyond the record", {{"GBDTQuestions", {{{"splits", {{"11", {1}}}}}}}}, true},
      {"path feature beyond the record", {{"GBDTQuestions", {{{"decisionPath", {{12, 1, 1}}}}}}}, true},
      {"negative path feature", {{"GBDTQuestions", {{{"decisionPath", {{-1, 1, 1}}}}}}}, true},
      {"short path step", {{"GBDTQuestions", {{{"decisionPath", {{0, 1}}}}}}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    std::optional<Error> error;
    auto result = f.evaluate(c.recipe, &error);
    ASSERT_TRUE(result);
    // The optional holds a value even on failure; callers have to recognise failure by the empty
    // dictionary.
    EXPECT_EQ(*result, Value::object());
    EXPECT_EQ(error.has_value(), c.withError);
  }
}

TEST(GBDTEvaluatorTest, ModelThatDoesNotCompileStopsWithAnError) {
  // The first text fails as JSON; the second parses but has nothing in its learner.
  for (const std::string& contents : {std::string("not json"), std::string("{\"learner\": {}}")}) {
    Fixture f;
    f.model = f.dir.write("bad.json", contents);
    std::optional<Error> error;
    auto result = f.evaluate({{"GBDTQuestions", {{{"splits", {{"0", {1.5}}}}}}}}, &error);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, Value::object());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "com.orvane.inferix");
  }
  Fixture f;
  std::optional<Error> error;
  f.model = f.dir.path() / "missing.json";
  EXPECT_EQ(*f.evaluate(Value::object(), &error), Value::object());
  EXPECT_TRUE(error);
}

TEST(GBDTEvaluatorTest, RecordsOfDifferentLengthsAreRefused) {
  Fixture f;
  // The evaluator is called directly in this test because Fixture::evaluate would put the splice
  // back.
  auto ds = ObrinRLDEvaluationDataSource::initWithRecipe({{"InputSplice", {0, 10}}}, f.infos, f.datas, nullptr);
  // Without a splice every value counts, so the records differ in length.
  ds->setRecipe(Value::object());
  // The second record now has 12 values against 11 in the others. There are still four records,
  // matching the four infos.
  ds->setRecordDatas({f.datas[0], floatsData(std::vector<float>(12, 1.0f)), f.datas[2], f.datas[3]});
  GBDTEvaluator evaluator;
  std::optional<Error> error;
  EXPECT_EQ(*evaluator.evaluateWithModelURL(f.model, *ds, &error), Value::object());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->description, "Records of different lengths");
}

// Writes rows in the libsvm text format, a missing value (NaN) left out.
// Nine significant digits give every float back exactly.
std::string libsvmRows(const GBDTEvaluator::Vectors& rows, const std::vector<double>& labels) {
  std::string out;
  // Holds the longest piece written: a space, an index of up to 20 digits, a colon and about 16
  // characters of number.
  char buf[64];
  for (size_t i = 0; i < rows.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%.9g", labels[i]);
    out += buf;
    for (size_t j = 0; j < rows[i].size(); ++j) {
      // A row made up of NaN becomes a line with just its label.
      if (std::isnan(rows[i][j])) continue;
      std::snprintf(buf, sizeof buf, " %zu:%.9g", j, rows[i][j]);
      out += buf;
    }
    out += "\n";
  }
  return out;
}

// The margins of our model equal what the xgboost command-line tool predicts,
// for a model it trained on generated data, for every objective the model
// framework accepts: on a few thousand rows with missing values, and with
// values that sit exactly on split conditions.
TEST(GBDTEvaluatorTest, MarginsMatchTheXGBoostToolForEveryObjective) {
  if (std::system("command -v xgboost > /dev/null 2>&1") != 0) GTEST_SKIP() << "xgboost tool not installed";
  constexpr size_t kFeatures = 5, kTrainRows = 2000, kTestRows = 3000;
  auto sigmoid = [](double f) { return 1 / (1 + std::exp(-f)); };
  struct Case {
    const char* objective;
    const char* trainedAs;  // the tool's name for it; the model is renamed after training
    const char* baseScore;
    // Each function maps the signal into the range its objective accepts: 0 or 1 for the binary
    // ones, between 0 and 1 for reg:logistic, whole counts for Poisson, above zero for gamma and
    // not below zero for Tweedie.
    std::function<double(double)> label;  // of the row's signal
  };
  const std::vector<Case> cases = {
      {"binary:logistic", "binary:logistic", "0.3", [](double f) { return f > 0 ? 1.0 : 0.0; }},
      {"binary:logitraw", "binary:logitraw", "0.7", [](double f) { return f > 0 ? 1.0 : 0.0; }},
      {"binary:hinge", "binary:hinge", "0.5", [](double f) { return f > 0 ? 1.0 : 0.0; }},
      {"reg:logistic", "reg:logistic", "0.4", [&](double f) { return sigmoid(f); }},
      {"reg:squarederror", "reg:squarederror", "0.7", [](double f) { return f; }},
      {"reg:linear", "reg:squarederror", "-1.25", [](double f) { return f; }},
      {"reg:pseudohubererror", "reg:pseudohubererror", "0.2", [](double f) { return f; }},
      {"reg:absoluteerror", "reg:absoluteerror", "0.1", [](double f) { return f; }},
      {"count:poisson", "count:poisson", "1.5", [](double f) { return std::round(std::exp(f / 2)); }},
      {"reg:gamma", "reg:gamma", "2.5", [](double f) { return std::exp(f / 2) + 0.1; }},
      {"reg:tweedie", "reg:tweedie", "0.8", [](double f) { return f > 0 ? f : 0.0; }},
  };
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> u(-2, 2);
  auto makeRows = [&](size_t count, GBDTEvaluator::Vectors& rows) {
    for (size_t i = 0; i < count; ++i) {
      std::vector<float> x(kFeatures);
      for (float& v : x) v = u(rng);
      // Feature 2 is missing in every seventh row, and every eleventh row loses a feature that
      // rotates with the index: row 11 loses feature 1, row 33 feature 3.
      if (i % 7 == 0) x[2] = NAN;
      if (i % 11 == 0) x[i % kFeatures] = NAN;
      rows.push_back(x);
    }
  };
  // Stands in fixed values for missing ones so that a label is never NaN. With x0 = 1, x1 = 0.5
  // and x2 missing the signal is 1 + 0.5 * 0.5 * 1 = 1.25. Features 3 and 4 have no influence.
  auto signal = [](const std::vector<float>& x) {
    double x2 = std::isnan(x[2]) ? 1.0 : x[2];
    double x0 = std::isnan(x[0]) ? 0.0 : x[0];
    double x1 = std::isnan(x[1]) ? 0.0 : x[1];
    return x0 + 0.5 * x1 * x2;
  };
  // Shared by all cases, which differ in labels. The test rows come later from the same generator
  // and so are new draws for each case.
  GBDTEvaluator::Vectors train;
  makeRows(kTrainRows, train);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.objective);
    TempDir dir;
    std::vector<double> labels;
    for (const auto& x : train) labels.push_back(c.label(signal(x)));
    dir.write("train.txt", libsvmRows(train, labels));
    dir.write("train.conf", std::string("booster = gbtree\nobjective = ") + c.trainedAs +
                                "\neta = 0.3\nmax_depth = 4\nnum_round = 20\nbase_score = " + c.baseScore +
                                "\nnthread = 1\n");
    // Running inside the temporary folder keeps the tool's model, log and predictions there and
    // lets the commands use plain file names.
    std::string cd = "cd '" + dir.path().string() + "' && ";
    ASSERT_EQ(std::system((cd + "xgboost train.conf data='train.txt?format=libsvm' model_out=model.json > log.txt 2>&1").c_str()), 0);

    Value model = Value::parse(std::ifstream(dir.path() / "model.json"));
    ASSERT_EQ(model["learner"]["objective"]["name"], c.trainedAs);
    // Changes something for reg:linear alone, which is trained as reg:squarederror; for the other
    // cases both names are equal.
    model["learner"]["objective"]["name"] = c.objective;
    dir.write("model.json", model.dump());

    // Test rows: fresh ones, every third with one value set to a split
    // condition of its feature, and one row with nothing at all.
    std::vector<std::vector<float>> conditions(kFeatures);
    for (const Value& tree : model["learner"]["gradient_booster"]["model"]["trees"]) {
      for (size_t n = 0; n < tree["left_children"].size(); ++n) {
        // A negative left child marks a leaf, whose entry in split_conditions is its output value
        // and not a threshold.
        if (tree["left_children"][n].get<int>() < 0) continue;
        conditions[tree["split_indices"][n].get<size_t>()].push_back(tree["split_conditions"][n].get<float>());
      }
    }
    GBDTEvaluator::Vectors rows;
    makeRows(kTestRows - 1, rows);
    size_t onThreshold = 0;
    for (size_t i = 0; i < rows.size(); i += 3) {
      const size_t feature = (i / 3) % kFeatures;
      // Also guards the modulo below, which would divide by zero for a feature the trees do not
      // split on.
      if (conditions[feature].empty()) continue;
      // Row 21 gives i / 3 = 7, hence feature 2 and the condition at 7 modulo the number
      // available. This may overwrite a missing value.
      rows[i][feature] = conditions[feature][(i / 3) % conditions[feature].size()];
      ++onThreshold;
    }
    rows.push_back(std::vector<float>(kFeatures, NAN));
    // 2999 rows with a step of 3 give 1000 candidates, 200 per feature. The bound of 750 tolerates
    // one feature without splits (800 left) but not two (600).
    EXPECT_GT(onThreshold, kTestRows / 4);
    dir.write("test.txt", libsvmRows(rows, std::vector<double>(rows.size(), 0)));
    // pred_margin=1 asks for the raw sum before the objective's transformation, which is what the
    // evaluator's scores are compared with.
    ASSERT_EQ(std::system((cd + "xgboost train.conf task=pred model_in=model.json test:data='test.txt?format=libsvm' "
                                "name_pred=pred.txt pred_margin=1 >> log.txt 2>&1").c_str()),
              0);

    std::optional<Error> error;
    auto compiled = inferix::MDModel::compileModelAtURL(dir.path() / "model.json", &error);
    ASSERT_TRUE(compiled) << error->description;
    auto compiledModel = inferix::MDModel::modelWithContentsOfURL(*compiled, &error);
    ASSERT_TRUE(compiledModel);
    // Has to come after the load above, which reads the compiled files.
    std::filesystem::remove_all(*compiled);
    GBDTEvaluator evaluator;
    auto scores = evaluator.computePredictionsFromModelWithInputVectors(rows, *compiledModel, &error);
    ASSERT_TRUE(scores);
    std::ifstream pred(dir.path() / "pred.txt");
    size_t mismatches = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      float expected = 0;
      ASSERT_TRUE(pred >> expected) << "row " << i;
      // Compares as float with no tolerance. Every mismatch is counted, but at most five are
      // printed, so a systematic difference does not flood the log.
      if (static_cast<float>((*scores)[i]) != expected && ++mismatches <= 5)
        ADD_FAILURE() << "row " << i << ": " << (*scores)[i] << " != " << expected;
    }
    EXPECT_EQ(mismatches, 0u);
  }
}

}  // namespace
}  // namespace tallyrunner
