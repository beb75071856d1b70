/*
 * Takes tree models through compiling, loading and predicting, and compares the margins with sums
 * worked out from the leaves. One small two-split model is the base that tests alter, in its JSON
 * or in its compiled bytes, to see that damage is refused with an error. Compiling leaves a folder
 * on disk, which the code that compiled removes itself. The last tests cover source limits, lookup
 * by feature name and the time this takes with many names.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>

#include "statistics/tallyrunner/Platform/Inferix/MDModel.h"
#include "statistics/tallyrunner/tests/TestSupport.h"

namespace inferix {
namespace {

using tallyrunner::Error;
using tallyrunner::Value;
using tallyrunner::testing::TempDir;

// Root: f0 < 1 ? leaf -1 : (f1 < 0 ? leaf 0.25 : leaf 0.75); the second split
// sends missing values right, the root sends them left.
Value treeModel() {
  // Node 0 splits on feature 0 at 1.0, with leaf 1 on its left; node 2 splits on feature 1 at 0.0
  // into leaves 3 and 4. Leaves have children of -1 and keep their value in split_conditions.
  Value tree = {{"tree_param", {{"num_nodes", "5"}}},
                {"left_children", {1, -1, 3, -1, -1}},
                {"right_children", {2, -1, 4, -1, -1}},
                {"split_indices", {0, 0, 1, 0, 0}},
                {"split_conditions", {1.0, -1.0, 0.0, 0.25, 0.75}},
                {"default_left", {1, 0, 0, 0, 0}},
                {"split_type", {0, 0, 0, 0, 0}}};
  // The same tree is listed twice, so a leaf counts double: the possible margins are 0.5 - 2, 0.5
  // + 0.5 and 0.5 + 1.5.
  return {{"learner",
           {{"learner_model_param", {{"base_score", "5E-1"}, {"num_feature", "2"}, {"num_class", "0"}}},
            {"objective", {{"name", "reg:squarederror"}}},
            {"gradient_booster", {{"name", "gbtree"}, {"model", {{"trees", {tree, tree}}}}}}}}};
}

// The model compiled and loaded (its compiled folder removed), or nullptr.
std::shared_ptr<MDModel> load(const Value& model) {
  TempDir dir;
  auto compiled = MDModel::compileModelAtURL(dir.write("m.json", model.dump()), nullptr);
  if (!compiled) return nullptr;
  auto loaded = MDModel::modelWithContentsOfURL(*compiled, nullptr);
  // The compiled folder goes before the model is used, so predictions with the returned model have
  // to work from memory alone.
  std::filesystem::remove_all(*compiled);
  return loaded;
}

// Runs compile, load and predict in turn and gives up at the first step that fails, with that
// step's error left in the caller's variable.
std::optional<float> margin(const Value& model, std::vector<std::pair<std::string, double>> features,
                            std::optional<Error>* error = nullptr) {
  TempDir dir;
  auto source = dir.write("m.json", model.dump());
  auto compiled = MDModel::compileModelAtURL(source, error);
  if (!compiled) return std::nullopt;
  auto loaded = MDModel::modelWithContentsOfURL(*compiled, error);
  // Removed before the load is checked, so a model that compiles but does not load leaves nothing
  // behind.
  std::filesystem::remove_all(*compiled);
  if (!loaded) return std::nullopt;
  auto prediction = loaded->predictionFromFeatures(MDDictionaryFeatureProvider(std::move(features)), error);
  if (!prediction) return std::nullopt;
  return static_cast<float>(*prediction->featureValueForName("predictedValue"));
}

TEST(TreeModelTest, MarginsWithBaseScoreAndMissingValues) {
  struct Case {
    std::vector<std::pair<std::string, double>> features;
    float expected;
  };
  // Two equal trees over a base margin of 0.5 (squared error keeps the base score).
  std::vector<Case> cases = {
      {{{"0", 0.5}, {"1", 5}}, 0.5f - 2},
      {{{"0", 1.0}, {"1", -1}}, 0.5f + 0.5f},  // 1.0 is not < 1.0
      {{{"0", 3}, {"1", 0}}, 0.5f + 1.5f},
      {{{"1", -1}}, 0.5f - 2},                  // f0 missing: default left
      {{{"0", 3}}, 0.5f + 1.5f},                // f1 missing: default right
      {{{"0", 3}, {"1", NAN}}, 0.5f + 1.5f},    // NaN is missing
      {{{"0", 3}, {"1", -1}, {"7", 1}, {"x", 2}}, 0.5f + 0.5f},  // unknown names are ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    auto m = margin(treeModel(), c.features);
    ASSERT_TRUE(m);
    EXPECT_FLOAT_EQ(*m, c.expected);
  }
  // Under the logistic objective the base score is a probability and is turned into a margin:
  // ln(0.2 / 0.8) = -1.386. Feature 0 at 0 takes the leaf -1 in both trees, giving about -3.386.
  Value logistic = treeModel();
  logistic["learner"]["objective"]["name"] = "binary:logistic";
  logistic["learner"]["learner_model_param"]["base_score"] = "0.2";
  EXPECT_NEAR(*margin(logistic, {{"0", 0}}), std::log(0.2 / 0.8) - 2, 1e-6);
}

TEST(TreeModelTest, InvalidModelsAreRefused) {
  struct Case {
    const char* name;
    std::function<void(Value&)> change;
  };
  // Damages only the first tree, so one bad tree must be enough to refuse the model. The explicit
  // reference return type matters: plain deduction would return a copy and leave the model
  // unchanged.
  auto tree = [](Value& m) -> Value& { return m["learner"]["gradient_booster"]["model"]["trees"][0]; };
  // The tree has nodes 0 to 4 and the model features 0 and 1, so child 5 and feature 2 are each
  // one too far. Setting node 2's left child to 2 makes it its own child, and setting its right
  // child to 3 gives leaf 3 two links from the same parent. A node count of 6 asks for more
  // entries than the arrays' five.
  std::vector<Case> cases = {
      {"child beyond the tree", [&](Value& m) { tree(m)["right_children"][2] = 5; }},
      {"negative child", [&](Value& m) { tree(m)["left_children"][0] = -2; }},
      {"child pointing at the root", [&](Value& m) { tree(m)["left_children"][2] = 0; }},
      {"cycle", [&](Value& m) { tree(m)["left_children"][2] = 2; }},
      {"shared subtree", [&](Value& m) { tree(m)["right_children"][2] = 3; }},
      {"one child", [&](Value& m) { tree(m)["right_children"][0] = -1; }},
      {"feature beyond the count", [&](Value& m) { tree(m)["split_indices"][2] = 2; }},
      {"arrays shorter than the node count", [&](Value& m) { tree(m)["tree_param"]["num_nodes"] = "6"; }},
      {"oversized node count", [&](Value& m) { tree(m)["tree_param"]["num_nodes"] = "99999999999"; }},
      {"categorical split", [&](Value& m) { tree(m)["split_type"][0] = 1; }},
      {"non-numeric condition", [&](Value& m) { tree(m)["split_conditions"][0] = "x"; }},
      {"other booster", [](Value& m) { m["learner"]["gradient_booster"]["name"] = "dart"; }},
      {"booster an array", [](Value& m) { m["learner"]["gradient_booster"] = Value::array(); }},
      {"booster a string", [](Value& m) { m["learner"]["gradient_booster"] = "gbtree"; }},
      {"booster name an array", [](Value& m) { m["learner"]["gradient_booster"]["name"] = {"gbtree"}; }},
      {"trees not an array", [](Value& m) { m["learner"]["gradient_booster"]["model"]["trees"] = 1; }},
      {"tree not a dictionary", [](Value& m) { m["learner"]["gradient_booster"]["model"]["trees"][1] = "tree"; }},
      {"node array a number", [&](Value& m) { tree(m)["default_left"] = 0; }},
      {"feature names fewer than the features", [](Value& m) { m["learner"]["feature_names"] = {"a"}; }},
      {"several classes", [](Value& m) { m["learner"]["learner_model_param"]["num_class"] = "3"; }},
      {"unknown objective", [](Value& m) { m["learner"]["objective"]["name"] = "rank:pairwise"; }},
      {"logistic base score of 1", [](Value& m) {
         // A probability of 1 has no finite margin, since ln(1 / 0) is unbounded.
         m["learner"]["objective"]["name"] = "binary:logistic";
         m["learner"]["learner_model_param"]["base_score"] = "1";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh model, so just one thing is wrong when it is refused.
    Value model = treeModel();
    c.change(model);
    std::optional<Error> error;
    EXPECT_FALSE(margin(model, {{"0", 1}}, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "com.orvane.inferix");
  }
}

TEST(TreeModelTest, DamagedCompiledModelsAreRefused) {
  TempDir dir;
  // Compiled once from a valid model; each case then overwrites the tree file inside the compiled
  // folder and loads it again.
  auto source = dir.write("m.json", treeModel().dump());
  auto compiled = MDModel::compileModelAtURL(source, nullptr);
  ASSERT_TRUE(compiled);
  std::filesystem::path file = *compiled / "model.trees";
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string cyclic = bytes;
  // Header: magic 8, features 4, base 4, named 1, tree count 4, node count 4;
  // then nodes of 17 bytes (left, right, feature, value, default). Node 2's left child := 2.
  size_t node2 = 8 + 4 + 4 + 1 + 4 + 4 + 2 * 17;
  int32_t self = 2;
  std::memcpy(cyclic.data() + node2, &self, 4);
  std::vector<Case> cases = {
      {"truncated", bytes.substr(0, bytes.size() - 3)},
      {"trailing bytes", bytes + "x"},
      {"bad magic", "X" + bytes.substr(1)},
      {"cycle", cyclic},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary stream closes with the statement, so the load below sees the complete file.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    std::optional<Error> error;
    EXPECT_FALSE(MDModel::modelWithContentsOfURL(*compiled, &error));
    EXPECT_TRUE(error);
  }
  // Loading works again with the original bytes, which shows that the refusals came from the
  // damage and not from rewriting the file.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  EXPECT_TRUE(MDModel::modelWithContentsOfURL(*compiled, nullptr));
  std::filesystem::remove_all(*compiled);
}

TEST(TreeModelTest, SourceFilesBeyondTheLimitsAreRefused) {
  // The text grows until it is just above the limit and is then closed properly. It stays valid
  // JSON, so its size is what has to get it refused.
  std::string oversized = R"({"learner": [)";
  while (oversized.size() <= TreeEnsemble::kMaxSourceBytes) oversized += "{},";
  oversized += "{}]}";
  // The expected text spells the limit out as 67108864, so changing kMaxSourceBytes means changing
  // it too. The nested text has balanced brackets and fails by depth, 100,000 against 64; the last
  // one simply breaks off after a colon.
  const struct {
    const char* name;
    std::string text;
    std::string description;
  } cases[] = {
      {"file above the limit", oversized,
       "invalid tree model: tree model of " + std::to_string(oversized.size()) + " bytes is above the limit of 67108864 bytes"},
      {"nesting", R"({"learner": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "invalid tree model: nested deeper than 64 levels"},
      {"not JSON", R"({"learner": {"gradient_booster": )", "model file is not JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto source = dir.write("m.json", c.text);
    std::optional<Error> error;
    // The refusal comes at compile time, so there is no compiled folder to clean up.
    EXPECT_FALSE(MDModel::compileModelAtURL(source, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description, c.description);
  }
}

TEST(TreeModelTest, NamedFeaturesAreFoundByName) {
  // The model's features are named "1" and "0": the row's value 0 goes to
  // the model's feature 1, whether given by name or by index.
  Value model = treeModel();
  // The position in this list is the model's feature index, so the input "1" feeds feature 0 and
  // the input "0" feeds feature 1.
  model["learner"]["feature_names"] = {"1", "0"};
  auto loaded = load(model);
  ASSERT_TRUE(loaded);
  const float row[] = {3, 0.5};  // "0" = 3, "1" = 0.5: model f0 = 0.5 < 1
  // An indexed value is matched under its index written as a name. If the model's names were
  // ignored, feature 0 would be 3 and feature 1 would be 0.5, giving 0.5 + 1.5 and not the
  // expected 0.5 - 2.
  auto byIndex = loaded->predictionFromFeatures(MDDictionaryFeatureProvider::withIndexedValues(row, 2), nullptr);
  auto byName = loaded->predictionFromFeatures(MDDictionaryFeatureProvider({{"0", 3}, {"1", 0.5}}), nullptr);
  ASSERT_TRUE(byIndex && byName);
  EXPECT_FLOAT_EQ(*byIndex->featureValueForName("predictedValue"), 0.5f - 2);
  EXPECT_FLOAT_EQ(*byName->featureValueForName("predictedValue"), 0.5f - 2);
}

TEST(TreeModelTest, ManyNamedFeaturesAreLookedUpInLinearTime) {
  // 200,000 named features, each given by name: a search through the names
  // per feature would take minutes.
  constexpr uint32_t kCount = 200000;
  Value model = treeModel();
  // Raised together with the list of names, because a model with fewer names than features is
  // refused. The trees still split only on features 0 and 1.
  model["learner"]["learner_model_param"]["num_feature"] = std::to_string(kCount);
  Value names = Value::array();
  for (uint32_t i = 0; i < kCount; ++i) names.push_back("f" + std::to_string(i));
  model["learner"]["feature_names"] = names;
  auto loaded = load(model);
  ASSERT_TRUE(loaded);
  std::vector<std::pair<std::string, double>> features;
  // Counts down from 199,999 to 0; testing before the decrement keeps the unsigned index from
  // wrapping. In reverse order, matching values by position would not give the right features.
  for (uint32_t i = kCount; i-- > 0;) features.emplace_back("f" + std::to_string(i), i == 0 ? 3.0 : i == 1 ? -1.0 : 0.0);
  // Timing starts after the model is loaded and the pairs are built, so it covers building the
  // provider and the prediction alone.
  const auto start = std::chrono::steady_clock::now();
  auto prediction = loaded->predictionFromFeatures(MDDictionaryFeatureProvider(std::move(features)), nullptr);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(prediction);
  // f0 = 3, f1 = -1: each tree gives 0.25.
  EXPECT_FLOAT_EQ(*prediction->featureValueForName("predictedValue"), 0.5f + 0.5f);
  // Far above the milliseconds it takes, far below the minutes of a search per name.
  EXPECT_LT(seconds, 20.0);
}

}  // namespace
}  // namespace inferix
