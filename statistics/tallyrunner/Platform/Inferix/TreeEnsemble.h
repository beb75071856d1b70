#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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
  friend class TreeModelParser;
  // A source model is read as it streams by, keeping only the trees' nodes
  // (16 bytes each once added) and the current tree's node arrays, so its
  // cost is a small multiple of the file (a node takes at least 10 bytes of
  // it): the largest accepted file compiles within a few hundred MB.
  static constexpr uint64_t kMaxSourceBytes = 64ull << 20;
  static constexpr uint32_t kMaxTrees = 1u << 20;
  static constexpr uint32_t kMaxNodes = 1u << 23;
  static constexpr uint32_t kMaxFeatures = 1u << 20;
  // Objects and arrays inside each other: a model needs 7 levels. (The
  // file's size bounds its number of JSON values, each at least 2 bytes.)
  static constexpr size_t kMaxNesting = 64;
  // A compiled model: 17 bytes a node besides the feature names.
  static constexpr uint64_t kMaxCompiledBytes = 17ull * kMaxNodes + kMaxSourceBytes + 4096;

  struct Node {
    int32_t left = -1;   // absolute node index, -1 for a leaf
    int32_t right = -1;
    uint32_t feature = 0;
    float value = 0;     // split condition, or the leaf value
    uint8_t defaultLeft = 0;
  };

  // Reads the xgboost JSON model text as it streams by; nullopt with the
  // reason (a text above kMaxSourceBytes is refused unread).
  static std::optional<TreeEnsemble> fromXGBoostText(std::string_view text, std::string* why);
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
  // The index of the first feature of that name, found in a hash map.
  std::optional<uint32_t> featureIndex(const std::string& name) const;
  // For each feature, the row index its name writes in decimal ("0", "12";
  // not "007"), or -1.
  const std::vector<int64_t>& featureNameIndices() const { return fNameIndices; }

  // Raw margin of one row of featureCount() values (NaN = missing).
  float predict(const float* row) const;

 private:
  // Builds the name lookups once the names are known.
  void indexNames();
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
  std::unordered_map<std::string, uint32_t> fNameIndex;
  std::vector<int64_t> fNameIndices;
  std::vector<int32_t> fRoots;
  std::vector<FlatNode> fFlat;
  int64_t fMaxFeature = -1;  // the largest split feature of the trees added
  std::vector<uint32_t> fDepths;  // edges from each tree's root to its deepest leaf
};

}  // namespace inferix
