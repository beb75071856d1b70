#include "statistics/tallyrunner/Platform/Inferix/TreeEnsemble.h"

#include "statistics/tallyrunner/Platform/RegularFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace inferix {

using tallyrunner::Value;

namespace {

constexpr char kMagic[8] = {'M', 'D', 'T', 'R', 'E', 'E', 'S', '1'};

bool fail(std::string* why, const char* reason) {
  if (why) *why = reason;
  return false;
}

// Integers of the xgboost model are written as decimal strings in some
// places and as numbers in others.
std::optional<int64_t> integerField(const Value& v) {
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    long long r = std::strtoll(s.c_str(), &end, 10);
    if (*end != '\0') return std::nullopt;
    return r;
  }
  return std::nullopt;
}

std::optional<double> floatField(const Value& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    double r = std::strtod(s.c_str(), &end);
    if (*end != '\0') return std::nullopt;
    return r;
  }
  return std::nullopt;
}

const Value* path(const Value& root, std::initializer_list<const char*> keys) {
  const Value* v = &root;
  for (const char* k : keys) {
    v = tallyrunner::plist::find(*v, k);
    if (!v) return nullptr;
  }
  return v;
}

// Base margin of the objectives whose margin relates to the base score.
std::optional<float> baseMarginFor(const std::string& objective, float baseScore) {
  if (objective == "binary:logistic" || objective == "reg:logistic") {
    if (!(baseScore > 0 && baseScore < 1)) return std::nullopt;
    return -std::log(1.0f / baseScore - 1.0f);
  }
  // logitraw predicts the margin itself: its base score is the base margin.
  if (objective == "reg:squarederror" || objective == "reg:linear" || objective == "reg:pseudohubererror" ||
      objective == "reg:absoluteerror" || objective == "binary:hinge" || objective == "binary:logitraw") {
    return baseScore;
  }
  if (objective == "count:poisson" || objective == "reg:gamma" || objective == "reg:tweedie") {
    if (!(baseScore > 0)) return std::nullopt;
    return std::log(baseScore);
  }
  return std::nullopt;
}

template <typename T>
void put(std::string& out, T v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

class Reader {
 public:
  explicit Reader(const std::string& bytes) : fBytes(bytes) {}
  template <typename T>
  bool get(T& v) {
    if (fBytes.size() - fPos < sizeof v) return false;
    std::memcpy(&v, fBytes.data() + fPos, sizeof v);
    fPos += sizeof v;
    return true;
  }
  bool getString(std::string& s, size_t n) {
    if (fBytes.size() - fPos < n) return false;
    s.assign(fBytes, fPos, n);
    fPos += n;
    return true;
  }
  bool atEnd() const { return fPos == fBytes.size(); }

 private:
  const std::string& fBytes;
  size_t fPos = 0;
};

}  // namespace

bool TreeEnsemble::addTree(std::vector<Node> nodes, std::string* why) {
  size_t n = nodes.size();
  if (n == 0) return fail(why, "empty tree");
  if (n > kMaxNodes - fNodes.size()) return fail(why, "model too large");
  for (const Node& node : nodes) {
    if (!std::isfinite(node.value)) return fail(why, "non-finite node value");
    bool leaf = node.left == -1;
    if (leaf != (node.right == -1)) return fail(why, "node with one child");
    if (leaf) continue;
    if (node.left < 1 || node.right < 1 || static_cast<size_t>(node.left) >= n || static_cast<size_t>(node.right) >= n)
      return fail(why, "child index out of range");
    if (node.feature >= fFeatureCount) return fail(why, "feature index out of range");
  }
  // Every node may be reached once from the root: refuses cycles and shared subtrees.
  std::vector<uint8_t> seen(n, 0);
  std::vector<std::pair<int32_t, uint32_t>> stack{{0, 0}};
  uint32_t depth = 0;
  while (!stack.empty()) {
    auto [i, d] = stack.back();
    stack.pop_back();
    if (seen[i]) return fail(why, "tree is not a tree (cycle or shared node)");
    seen[i] = 1;
    depth = std::max(depth, d);
    if (nodes[i].left != -1) {
      stack.push_back({nodes[i].left, d + 1});
      stack.push_back({nodes[i].right, d + 1});
    }
  }
  int32_t base = static_cast<int32_t>(fNodes.size());
  for (Node& node : nodes) {
    int32_t self = static_cast<int32_t>(fNodes.size());
    if (node.left != -1) {
      node.left += base;
      node.right += base;
      fFlat.push_back({node.feature | (node.defaultLeft ? 0x80000000u : 0u), node.value, {node.left, node.right}});
    } else {
      fFlat.push_back({0, node.value, {self, self}});
    }
    fNodes.push_back(node);
  }
  fRoots.push_back(base);
  fDepths.push_back(depth);
  return true;
}

std::optional<TreeEnsemble> TreeEnsemble::fromXGBoostJson(const Value& json, std::string* why) {
  auto refuse = [&](const char* reason) -> std::optional<TreeEnsemble> {
    fail(why, reason);
    return std::nullopt;
  };
  const Value* learner = path(json, {"learner"});
  if (!learner) return refuse("not a tree-ensemble model");
  const Value* booster = path(*learner, {"gradient_booster"});
  const Value* boosterName = booster ? tallyrunner::plist::find(*booster, "name") : nullptr;
  if (!boosterName || !boosterName->is_string() || boosterName->get_ref<const std::string&>() != "gbtree")
    return refuse("unsupported booster");
  const Value* params = path(*learner, {"learner_model_param"});
  if (!params) return refuse("missing model parameters");
  const Value* featureField = tallyrunner::plist::find(*params, "num_feature");
  const Value* baseField = tallyrunner::plist::find(*params, "base_score");
  int64_t numFeature = -1;
  double baseScore = NAN;
  if (featureField) numFeature = integerField(*featureField).value_or(-1);
  if (baseField) baseScore = floatField(*baseField).value_or(NAN);
  if (numFeature < 0 || numFeature > kMaxFeatures) return refuse("bad feature count");
  if (!std::isfinite(baseScore)) return refuse("bad base score");
  for (const char* key : {"num_class", "num_target"}) {
    if (params->contains(key)) {
      auto v = integerField((*params)[key]);
      if (!v || *v > 1) return refuse("only models with one output are supported");
    }
  }
  const Value* objective = path(*learner, {"objective", "name"});
  if (!objective || !objective->is_string()) return refuse("missing objective");
  auto margin = baseMarginFor(objective->get<std::string>(), static_cast<float>(baseScore));
  if (!margin) return refuse("unsupported objective or base score");

  TreeEnsemble model;
  model.fFeatureCount = static_cast<uint32_t>(numFeature);
  model.fBaseMargin = *margin;
  const Value* names = path(*learner, {"feature_names"});
  if (names && names->is_array() && !names->empty()) {
    if (names->size() != model.fFeatureCount) return refuse("feature names do not match the feature count");
    for (const Value& name : *names) {
      if (!name.is_string()) return refuse("bad feature name");
      model.fFeatureNames.push_back(name.get<std::string>());
    }
    model.fNamed = true;
  } else {
    for (uint32_t i = 0; i < model.fFeatureCount; ++i) model.fFeatureNames.push_back(std::to_string(i));
  }

  const Value* trees = path(*booster, {"model", "trees"});
  if (!trees || !trees->is_array()) return refuse("missing trees");
  if (trees->size() > kMaxTrees) return refuse("model too large");
  for (const Value& tree : *trees) {
    const Value* numNodes = path(tree, {"tree_param", "num_nodes"});
    auto n = numNodes ? integerField(*numNodes) : std::nullopt;
    if (!n || *n <= 0 || *n > kMaxNodes) return refuse("bad node count");
    const char* arrays[] = {"left_children", "right_children", "split_indices", "split_conditions", "default_left"};
    for (const char* key : arrays) {
      const Value* a = path(tree, {key});
      if (!a || !a->is_array() || a->size() != static_cast<size_t>(*n)) return refuse("bad node arrays");
    }
    if (const Value* types = path(tree, {"split_type"}); types && types->is_array()) {
      for (const Value& t : *types) {
        if (integerField(t).value_or(1) != 0) return refuse("categorical splits are not supported");
      }
    }
    std::vector<Node> nodes(static_cast<size_t>(*n));
    for (size_t i = 0; i < nodes.size(); ++i) {
      auto left = integerField(tree["left_children"][i]);
      auto right = integerField(tree["right_children"][i]);
      auto feature = integerField(tree["split_indices"][i]);
      auto value = floatField(tree["split_conditions"][i]);
      auto defaultLeft = integerField(tree["default_left"][i]);
      if (!left || !right || !feature || !value || !defaultLeft) return refuse("bad node value");
      if (*left < -1 || *left > INT32_MAX || *right < -1 || *right > INT32_MAX) return refuse("child index out of range");
      if (*feature < 0 || *feature > UINT32_MAX) return refuse("feature index out of range");
      nodes[i].left = static_cast<int32_t>(*left);
      nodes[i].right = static_cast<int32_t>(*right);
      nodes[i].feature = static_cast<uint32_t>(*feature);
      nodes[i].value = static_cast<float>(*value);
      nodes[i].defaultLeft = *defaultLeft != 0;
      // A leaf's split index is meaningless; keep it in range for the check.
      if (nodes[i].left == -1) nodes[i].feature = 0;
    }
    if (!model.addTree(std::move(nodes), why)) return std::nullopt;
  }
  return model;
}

bool TreeEnsemble::writeCompiled(const std::filesystem::path& file, std::string* why) const {
  std::string out(kMagic, sizeof kMagic);
  put<uint32_t>(out, fFeatureCount);
  put<float>(out, fBaseMargin);
  put<uint8_t>(out, fNamed ? 1 : 0);
  if (fNamed) {
    for (const std::string& name : fFeatureNames) {
      put<uint32_t>(out, static_cast<uint32_t>(name.size()));
      out += name;
    }
  }
  put<uint32_t>(out, static_cast<uint32_t>(fRoots.size()));
  for (size_t t = 0; t < fRoots.size(); ++t) {
    size_t begin = fRoots[t];
    size_t end = t + 1 < fRoots.size() ? fRoots[t + 1] : fNodes.size();
    put<uint32_t>(out, static_cast<uint32_t>(end - begin));
    for (size_t i = begin; i < end; ++i) {
      const Node& node = fNodes[i];
      put<int32_t>(out, node.left == -1 ? -1 : node.left - static_cast<int32_t>(begin));
      put<int32_t>(out, node.right == -1 ? -1 : node.right - static_cast<int32_t>(begin));
      put<uint32_t>(out, node.feature);
      put<float>(out, node.value);
      put<uint8_t>(out, node.defaultLeft);
    }
  }
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  f.write(out.data(), static_cast<std::streamsize>(out.size()));
  f.close();
  if (!f) return fail(why, "cannot write compiled model");
  return true;
}

std::optional<TreeEnsemble> TreeEnsemble::readCompiled(const std::filesystem::path& file, std::string* why) {
  auto refuse = [&](const char* reason) -> std::optional<TreeEnsemble> {
    fail(why, reason);
    return std::nullopt;
  };
  std::string reason;
  auto bytes = tallyrunner::readRegularFile(file, kMaxSourceBytes, &reason);
  if (!bytes) return refuse(reason.rfind("larger than", 0) == 0 ? "model too large" : "cannot read compiled model");
  Reader r(*bytes);
  std::string magic;
  if (!r.getString(magic, sizeof kMagic) || magic != std::string(kMagic, sizeof kMagic))
    return refuse("not a compiled tree model");
  TreeEnsemble model;
  uint8_t named = 0;
  uint32_t treeCount = 0;
  if (!r.get(model.fFeatureCount) || !r.get(model.fBaseMargin) || !r.get(named)) return refuse("truncated model");
  if (model.fFeatureCount > kMaxFeatures || !std::isfinite(model.fBaseMargin)) return refuse("bad model header");
  model.fNamed = named != 0;
  for (uint32_t i = 0; i < model.fFeatureCount; ++i) {
    if (model.fNamed) {
      uint32_t len = 0;
      std::string name;
      if (!r.get(len) || !r.getString(name, len)) return refuse("truncated model");
      model.fFeatureNames.push_back(std::move(name));
    } else {
      model.fFeatureNames.push_back(std::to_string(i));
    }
  }
  if (!r.get(treeCount) || treeCount > kMaxTrees) return refuse("bad tree count");
  for (uint32_t t = 0; t < treeCount; ++t) {
    uint32_t n = 0;
    if (!r.get(n) || n > kMaxNodes) return refuse("bad node count");
    // Each node takes 17 bytes: a count beyond the file is refused before allocating.
    if (static_cast<uint64_t>(n) * 17 > bytes->size()) return refuse("truncated model");
    std::vector<Node> nodes(n);
    for (Node& node : nodes) {
      if (!r.get(node.left) || !r.get(node.right) || !r.get(node.feature) || !r.get(node.value) ||
          !r.get(node.defaultLeft))
        return refuse("truncated model");
    }
    if (!model.addTree(std::move(nodes), why)) return std::nullopt;
  }
  if (!r.atEnd()) return refuse("trailing bytes after the model");
  return model;
}

float TreeEnsemble::predict(const float* row) const {
  // Trees are walked in groups in lockstep, so the loads of one level of
  // several trees overlap; a leaf keeps pointing at itself until the group's
  // deepest tree is done. Leaf values are added in tree order.
  constexpr size_t kGroup = 8;
  float sum = fBaseMargin;
  const FlatNode* nodes = fFlat.data();
  const size_t trees = fRoots.size();
  for (size_t start = 0; start < trees; start += kGroup) {
    const size_t n = std::min(kGroup, trees - start);
    int32_t at[kGroup];
    uint32_t depth = 0;
    for (size_t k = 0; k < n; ++k) {
      at[k] = fRoots[start + k];
      depth = std::max(depth, fDepths[start + k]);
    }
    for (uint32_t level = 0; level < depth; ++level) {
      for (size_t k = 0; k < n; ++k) {
        const FlatNode& node = nodes[at[k]];
        float v = row[node.featureAndDefault & 0x7fffffffu];
        unsigned missingLeft = node.featureAndDefault >> 31;
        // NaN compares false: without the default it goes right.
        unsigned right = v != v ? (missingLeft ^ 1u) : static_cast<unsigned>(!(v < node.value));
        at[k] = node.child[right];
      }
    }
    for (size_t k = 0; k < n; ++k) sum += nodes[at[k]].value;
  }
  return sum;
}

}  // namespace inferix
