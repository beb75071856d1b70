#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "statistics/tallyrunner/Platform/PropertyList.h"

// The model framework's tree-ensemble model: gradient-boosted regression trees
// with numeric splits (go left when value < condition; a missing value, NaN,
// follows the node's default direction) whose leaf values add up, with the
// base margin, to the raw margin.
//
// Source format: the JSON model that the xgboost library and tool write
// (gbtree booster, one output). Compiled format: "model.trees", a flat binary
// file of node arrays. Both are validated in full when read: child indices in
// range, every node reached at most once from its root (no cycles, no shared
// subtrees), feature indices below the feature count, finite values and the
// size limits below.
//
// A loaded ensemble is immutable; predict may be called from any thread.
namespace inferix {

class TreeEnsemble {
 public:
  static constexpr uint64_t kMaxSourceBytes = 256ull << 20;
  static constexpr uint32_t kMaxTrees = 1u << 20;
  static constexpr uint32_t kMaxNodes = 1u << 25;
  static constexpr uint32_t kMaxFeatures = 1u << 20;

  struct Node {
    int32_t left = -1;   // absolute node index, -1 for a leaf
    int32_t right = -1;
    uint32_t feature = 0;
    float value = 0;     // split condition, or the leaf value
    uint8_t defaultLeft = 0;
  };

  // Reads the xgboost JSON model; nullopt with the reason.
  static std::optional<TreeEnsemble> fromXGBoostJson(const tallyrunner::Value& json, std::string* why);
  // Writes / reads the compiled node-array file.
  bool writeCompiled(const std::filesystem::path& path, std::string* why) const;
  static std::optional<TreeEnsemble> readCompiled(const std::filesystem::path& path, std::string* why);

  uint32_t featureCount() const { return fFeatureCount; }
  size_t treeCount() const { return fRoots.size(); }
  float baseMargin() const { return fBaseMargin; }
  // Names of the input features: the model's feature names, or "0", "1", ...
  // when it has none (then namedFeatures() is false).
  const std::vector<std::string>& featureNames() const { return fFeatureNames; }
  bool namedFeatures() const { return fNamed; }

  // Raw margin of one row of featureCount() values (NaN = missing).
  float predict(const float* row) const;

 private:
  // Checks one tree given by local indices and appends it to the flat arrays.
  bool addTree(std::vector<Node> nodes, std::string* why);

  // The prediction layout: both children by direction, a leaf pointing at
  // itself, so several trees can be walked in lockstep.
  struct FlatNode {
    uint32_t featureAndDefault;  // feature index; top bit set: missing goes left
    float value;                 // split condition, or the leaf value
    int32_t child[2];            // [0] value < condition, [1] otherwise
  };

  uint32_t fFeatureCount = 0;
  float fBaseMargin = 0;
  bool fNamed = false;
  std::vector<std::string> fFeatureNames;
  std::vector<int32_t> fRoots;
  std::vector<Node> fNodes;
  std::vector<FlatNode> fFlat;
  std::vector<uint32_t> fDepths;  // edges from each tree's root to its deepest leaf
};

}  // namespace inferix
