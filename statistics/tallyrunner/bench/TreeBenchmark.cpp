// Tree evaluation speed, single thread: our model framework and the GBDT
// evaluator's scoring path against the xgboost library predicting the same
// model on the same rows (100 trees of depth 6, 20 features).
#include <benchmark/benchmark.h>
#include <xgboost/c_api.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "statistics/tallyrunner/GBDTEvaluator.h"
#include "statistics/tallyrunner/Platform/Inferix/MDModel.h"

namespace {

using tallyrunner::Value;

constexpr int kTrees = 100;
constexpr int kDepth = 6;
constexpr int kFeatures = 20;
constexpr int kRows = 4096;

// A complete tree of the given depth in xgboost's JSON layout, random splits.
Value randomTree(std::mt19937& rng, int id) {
  std::uniform_int_distribution<int> feature(0, kFeatures - 1);
  std::uniform_real_distribution<float> value(-1, 1);
  int internal = (1 << kDepth) - 1, nodes = (1 << (kDepth + 1)) - 1;
  Value left = Value::array(), right = Value::array(), index = Value::array(), cond = Value::array(),
        dflt = Value::array(), type = Value::array();
  for (int i = 0; i < nodes; ++i) {
    bool leaf = i >= internal;
    left.push_back(leaf ? -1 : 2 * i + 1);
    right.push_back(leaf ? -1 : 2 * i + 2);
    index.push_back(leaf ? 0 : feature(rng));
    cond.push_back(leaf ? value(rng) * 0.1f : value(rng));
    dflt.push_back(leaf ? 0 : static_cast<int>(rng() & 1));
    type.push_back(0);
  }
  Value zeros = std::vector<float>(nodes, 0.0f);
  Value parents = Value::array();
  parents.push_back(2147483647);
  for (int i = 1; i < nodes; ++i) parents.push_back((i - 1) / 2);
  return {{"id", id},
          {"tree_param", {{"num_nodes", std::to_string(nodes)}, {"num_feature", std::to_string(kFeatures)},
                          {"num_deleted", "0"}, {"size_leaf_vector", "0"}}},
          {"left_children", left}, {"right_children", right}, {"split_indices", index},
          {"split_conditions", cond}, {"default_left", dflt}, {"split_type", type},
          {"base_weights", zeros}, {"loss_changes", zeros}, {"sum_hessian", zeros}, {"parents", parents},
          {"categories", Value::array()}, {"categories_nodes", Value::array()},
          {"categories_segments", Value::array()}, {"categories_sizes", Value::array()}};
}

struct Setup {
  std::shared_ptr<inferix::MDModel> model;
  BoosterHandle booster = nullptr;
  std::vector<float> matrix;  // kRows x kFeatures
  tallyrunner::GBDTEvaluator::Vectors rows;

  Setup() {
    std::mt19937 rng(1);
    Value trees = Value::array(), info = Value::array();
    for (int t = 0; t < kTrees; ++t) {
      trees.push_back(randomTree(rng, t));
      info.push_back(0);
    }
    Value json = {
        {"learner",
         {{"attributes", Value::object()},
          {"feature_names", Value::array()},
          {"feature_types", Value::array()},
          {"learner_model_param", {{"base_score", "5E-1"}, {"num_class", "0"}, {"num_feature", std::to_string(kFeatures)}, {"num_target", "1"}, {"boost_from_average", "1"}}},
          {"objective", {{"name", "binary:logistic"}, {"reg_loss_param", {{"scale_pos_weight", "1"}}}}},
          {"gradient_booster",
           {{"name", "gbtree"},
            {"model", {{"gbtree_model_param", {{"num_trees", std::to_string(kTrees)}, {"num_parallel_tree", "1"}, {"size_leaf_vector", "0"}}},
                       {"trees", trees}, {"tree_info", info}}}}}}},
        {"version", {1, 7, 4}}};
    std::string pattern = (std::filesystem::temp_directory_path() / "tree-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    const std::filesystem::path dir = pattern;
    const std::string modelPath = (dir / "model.json").string();
    std::ofstream(modelPath) << json.dump();
    auto compiled = inferix::MDModel::compileModelAtURL(modelPath, nullptr);
    if (compiled) model = inferix::MDModel::modelWithContentsOfURL(*compiled, nullptr);
    if (compiled) std::filesystem::remove_all(*compiled);
    const bool loaded = model && XGBoosterCreate(nullptr, 0, &booster) == 0 &&
                        XGBoosterLoadModel(booster, modelPath.c_str()) == 0;
    // Both hold the model in memory now; nothing of the run stays on disk.
    std::filesystem::remove_all(dir);
    if (!loaded || XGBoosterSetParam(booster, "nthread", "1") != 0) {
      std::fprintf(stderr, "setup failed: %s\n", XGBGetLastError());
      std::abort();
    }
    std::uniform_real_distribution<float> u(-1, 1);
    matrix.resize(static_cast<size_t>(kRows) * kFeatures);
    for (float& v : matrix) v = u(rng);
    for (int r = 0; r < kRows; ++r)
      rows.emplace_back(matrix.begin() + r * kFeatures, matrix.begin() + (r + 1) * kFeatures);
    // Both must give the same margins before their speed means anything.
    tallyrunner::GBDTEvaluator evaluator;
    auto ours = evaluator.computePredictionsFromModelWithInputVectors(rows, *model, nullptr);
    std::vector<float> theirs = xgboostMargins();
    for (int r = 0; r < kRows; ++r) {
      if (std::fabs((*ours)[r] - theirs[r]) > 1e-5) {
        std::fprintf(stderr, "margin mismatch at row %d: %f vs %f\n", r, (*ours)[r], theirs[r]);
        std::abort();
      }
    }
  }

  std::vector<float> xgboostMargins() const {
    DMatrixHandle dmat = nullptr;
    XGDMatrixCreateFromMat(matrix.data(), kRows, kFeatures, NAN, &dmat);
    bst_ulong length = 0;
    const float* out = nullptr;
    XGBoosterPredict(booster, dmat, 1 /* margin */, 0, 0, &length, &out);
    std::vector<float> margins(out, out + length);
    XGDMatrixFree(dmat);
    return margins;
  }
};

Setup& setup() {
  static Setup* s = new Setup;
  return *s;
}

void BM_ModelFramework(benchmark::State& state) {
  Setup& s = setup();
  std::vector<std::pair<std::string, double>> names;
  for (int f = 0; f < kFeatures; ++f) names.emplace_back(std::to_string(f), 0);
  for (auto _ : state) {
    for (const auto& row : s.rows) {
      auto features = names;
      for (int f = 0; f < kFeatures; ++f) features[f].second = row[f];
      auto p = s.model->predictionFromFeatures(inferix::MDDictionaryFeatureProvider(std::move(features)), nullptr);
      benchmark::DoNotOptimize(p);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ModelFramework)->Unit(benchmark::kMillisecond);

void BM_EvaluatorScoring(benchmark::State& state) {
  Setup& s = setup();
  tallyrunner::GBDTEvaluator evaluator;
  for (auto _ : state) {
    auto scores = evaluator.computePredictionsFromModelWithInputVectors(s.rows, *s.model, nullptr);
    benchmark::DoNotOptimize(scores);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_EvaluatorScoring)->Unit(benchmark::kMillisecond);

void BM_XGBoostLibrary(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    auto margins = s.xgboostMargins();
    benchmark::DoNotOptimize(margins);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_XGBoostLibrary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
