/*
 * Builds a tree ensemble from an xgboost JSON model or from a compiled binary file, writes that
 * binary form, and scores rows. The JSON side is a streaming parser that collects one tree's
 * arrays at a time and keeps a bad tree's error until its finish step. Both sources pass their
 * trees through addTree, which checks the shape and appends the nodes to one flat array with
 * absolute child numbers. Feature indices are compared with the feature count only after the last
 * tree, and the name lookup is built last. Prediction relies on these checks and makes none of its
 * own.
 */
#include "statistics/tallyrunner/Platform/Inferix/TreeEnsemble.h"

#include "statistics/tallyrunner/Platform/RegularFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>

namespace inferix {

using tallyrunner::Value;

namespace {

// The first eight bytes of a compiled file. readCompiled compares them before anything else, so a
// change of the layout under the same bytes would let older files be misread.
constexpr char kMagic[8] = {'M', 'D', 'T', 'R', 'E', 'E', 'S', '1'};

// Returns false in every case, so a check can store its reason and leave in one statement.
bool fail(std::string* why, const char* reason) {
  if (why) *why = reason;
  return false;
}

// Integers of the xgboost model are written as decimal strings in some
// places and as numbers in others.
std::optional<int64_t> integerField(const Value& v) {
  // Covers signed and unsigned JSON integers; a number written as 3.0 is a float and gives
  // nullopt.
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    // strtoll would turn an empty string into 0 with end at the terminator, which the check below
    // would accept.
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    long long r = std::strtoll(s.c_str(), &end, 10);
    // The number must reach the end of the string: "12" gives 12, "12a" gives nullopt.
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
    // strtod also accepts "inf" and "nan". Those are stopped later by the isfinite tests in
    // finish, for the base score, and in addTree, for node values.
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
    // Written as a negated range so that NaN fails it too; 0 and 1 would give an infinite margin.
    if (!(baseScore > 0 && baseScore < 1)) return std::nullopt;
    // The inverse of the logistic function: a base score of 0.5 gives -log(1) = 0, and 0.25 gives
    // -log(3), about -1.0986.
    return -std::log(1.0f / baseScore - 1.0f);
  }
  // logitraw predicts the margin itself: its base score is the base margin.
  if (objective == "reg:squarederror" || objective == "reg:linear" || objective == "reg:pseudohubererror" ||
      objective == "reg:absoluteerror" || objective == "binary:hinge" || objective == "binary:logitraw") {
    return baseScore;
  }
  if (objective == "count:poisson" || objective == "reg:gamma" || objective == "reg:tweedie") {
    // These objectives work on a log scale, so a score of 1 gives margin 0, and zero or less has
    // no logarithm.
    if (!(baseScore > 0)) return std::nullopt;
    return std::log(baseScore);
  }
  return std::nullopt;
}

template <typename T>
void put(std::string& out, T v) {
  // Copies the value's bytes in the machine's own order. Callers name T explicitly, which fixes
  // the width in the file whatever the type of the argument.
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Cursor over the compiled bytes. It borrows the string, which must outlive it, and moves forward
// only when a read fits, so fPos stays at or below the size.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : fBytes(bytes) {}
  template <typename T>
  bool get(T& v) {
    // Subtracting from the size cannot wrap, as fPos is not beyond it, whereas adding a large
    // length to fPos might.
    if (fBytes.size() - fPos < sizeof v) return false;
    // Fields follow each other without padding, so the position may be unaligned for T and the
    // bytes are copied rather than read through a pointer.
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
  // The limit is on the nodes of the whole ensemble. fFlat grows only here, behind this test, so
  // the subtraction does not wrap.
  if (n > kMaxNodes - fFlat.size()) return fail(why, "model too large");
  for (const Node& node : nodes) {
    if (!std::isfinite(node.value)) return fail(why, "non-finite node value");
    bool leaf = node.left == -1;
    // -1 stands for no child, and a node has to have both children or neither.
    if (leaf != (node.right == -1)) return fail(why, "node with one child");
    if (leaf) continue;
    // Node 0 is the root and cannot be a child, so child numbers start at 1.
    if (node.left < 1 || node.right < 1 || static_cast<size_t>(node.left) >= n || static_cast<size_t>(node.right) >= n)
      return fail(why, "child index out of range");
    // The feature count may not be known yet while a source model is read:
    // the largest index is checked against it once it is.
    fMaxFeature = std::max(fMaxFeature, static_cast<int64_t>(node.feature));
  }
  // Every node may be reached once from the root: refuses cycles and shared subtrees.
  std::vector<uint8_t> seen(n, 0);
  // Pairs of node and depth, kept on an explicit stack so that a very deep tree does not exhaust
  // the call stack. A lone leaf has depth 0.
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
  // Child numbers become absolute. If three nodes are already stored, base is 3 and a root with
  // children 1 and 2 is stored with children 4 and 5.
  int32_t base = static_cast<int32_t>(fFlat.size());
  for (const Node& node : nodes) {
    int32_t self = static_cast<int32_t>(fFlat.size());
    if (node.left != -1) {
      // The top bit holds the default direction and the lower 31 the feature: feature 5 going left
      // when missing becomes 0x80000005. fMaxFeature was taken from the unpacked index, before
      // this bit was mixed in.
      fFlat.push_back({node.feature | (node.defaultLeft ? 0x80000000u : 0u), node.value,
                       {node.left + base, node.right + base}});
    } else {
      // A leaf is its own child on both sides. predict can keep stepping on it without moving, and
      // writeCompiled recognizes leaves by it.
      fFlat.push_back({0, node.value, {self, self}});
    }
  }
  // Roots rise in storage order, which lets writeCompiled take the next root as the end of a tree.
  fRoots.push_back(base);
  fDepths.push_back(depth);
  return true;
}

// Rebuilds both lookups from fFeatureNames, so it has to run after the names are final. A name
// that is not a plain index keeps -1.
void TreeEnsemble::indexNames() {
  fNameIndex.clear();
  fNameIndices.assign(fFeatureNames.size(), -1);
  fNameIndex.reserve(fFeatureNames.size());
  for (uint32_t i = 0; i < fFeatureNames.size(); ++i) {
    const std::string& name = fFeatureNames[i];
    fNameIndex.emplace(name, i);  // the first of equal names wins
    uint64_t index = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), index);
    // Accepts the same spellings as the prediction's own parsing of names: "12" gives 12, while
    // "007" and "f3" keep -1.
    if (ec == std::errc() && end == name.data() + name.size() && !(name.size() > 1 && name[0] == '0') &&
        index <= static_cast<uint64_t>(INT64_MAX))
      fNameIndices[i] = static_cast<int64_t>(index);
  }
}

std::optional<uint32_t> TreeEnsemble::featureIndex(const std::string& name) const {
  auto it = fNameIndex.find(name);
  if (it == fNameIndex.end()) return std::nullopt;
  return it->second;
}

// Reads the xgboost JSON model as it streams by: only the fields of the
// model are kept (the parameters, the feature names and each tree's node
// arrays as compact numbers), everything else is skipped unseen, and each
// tree is checked and added to the ensemble as soon as its object ends. The
// nesting, the trees and the nodes are counted as they come and
// the parse is given up at the first limit passed; the file's size, checked
// before, bounds the rest.
class TreeModelParser : public nlohmann::json_sax<Value> {
 public:
  // What the innermost open container is. A container without a role is Skip, and since no rule
  // matches below Skip, its whole content is passed over.
  enum class Place { Top, Learner, Params, Objective, Names, Booster, BoosterModel, Trees, Tree, TreeParam, NodeArray, Skip };
  // The order must match kKeys in arrayIndex. treeProblem requires kLeft to kDefault, so the
  // optional kType has to stay behind them.
  enum Array { kLeft, kRight, kFeature, kCondition, kDefault, kType, kArrayCount };

  explicit TreeModelParser(TreeEnsemble& model) : fModel(model) {}

  // Each scalar event is wrapped in a Value and goes to the same routing, which judges the kind
  // where the value is used.
  bool null() override { return scalar(Value()); }
  bool boolean(bool v) override { return scalar(Value(v)); }
  bool number_integer(number_integer_t v) override { return scalar(Value(v)); }
  bool number_unsigned(number_unsigned_t v) override { return scalar(Value(v)); }
  bool number_float(number_float_t v, const string_t&) override { return scalar(Value(v)); }
  bool string(string_t& v) override { return scalar(Value(std::move(v))); }
  bool binary(binary_t&) override { return scalar(Value::object()); }

  bool start_object(std::size_t) override {
    if (!enter()) return false;
    // The role follows from the parent's role and the last key read. Inside an array that key is
    // stale, so the elements of "trees" are recognized by place alone.
    Place place = here(), next = Place::Skip;
    if (fStack.empty()) {
      next = Place::Top;
    } else if (place == Place::Top && fKey == "learner") {
      next = Place::Learner;
      fLearnerSeen = true;
    } else if (place == Place::Learner && fKey == "learner_model_param") {
      next = Place::Params;
      fParamsSeen = true;
      // A repeated key replaces what came before, so the values of the earlier object are cleared
      // first.
      fParams.clear();
    } else if (place == Place::Learner && fKey == "objective") {
      next = Place::Objective;
      fObjective = Value();
    } else if (place == Place::Learner && fKey == "gradient_booster") {
      next = Place::Booster;
      fBoosterName = Value();
      fBoosterBad = false;
      fTreesSeen = false;
      resetTrees();
    } else if (place == Place::Booster && fKey == "model") {
      next = Place::BoosterModel;
    } else if (place == Place::Trees) {
      // Refused trees count too, so a file cannot get past the limit by filling the array with bad
      // ones.
      if (fModel.fRoots.size() + fTreeErrors >= TreeEnsemble::kMaxTrees) return giveUp("model too large");
      next = Place::Tree;
      // Drafts start empty for each tree; otherwise an array left out here could be taken from the
      // tree before.
      for (auto& a : fArrays) a = NodeArrayDraft();
      fNumNodes = Value();
    } else if (place == Place::Tree && fKey == "tree_param") {
      next = Place::TreeParam;
    } else {
      // An object at an unexpected place is reported as a value of the wrong kind, so a known key
      // holding one is still noticed.
      markContainer();
    }
    fStack.push_back(next);
    return true;
  }
  bool end_object() override {
    // The role is read before the pop, since afterwards here() names the parent.
    Place place = here();
    fStack.pop_back();
    if (place == Place::Tree) return finishTree();
    return true;
  }
  bool start_array(std::size_t) override {
    if (!enter()) return false;
    Place place = here(), next = Place::Skip;
    if (place == Place::BoosterModel && fKey == "trees") {
      next = Place::Trees;
      fTreesSeen = true;
      resetTrees();
    } else if (place == Place::Learner && fKey == "feature_names") {
      next = Place::Names;
      fNames.clear();
      fNamesBad = false;
    } else if (place == Place::Tree && arrayIndex(fKey) >= 0) {
      next = Place::NodeArray;
      fArray = arrayIndex(fKey);
      fArrays[fArray] = NodeArrayDraft();
      fArrays[fArray].seen = true;
    } else {
      markContainer();
    }
    fStack.push_back(next);
    return true;
  }
  bool end_array() override {
    fStack.pop_back();
    return true;
  }
  bool key(string_t& key) override {
    fKey = std::move(key);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    if (fWhy.empty()) fWhy = "model file is not JSON";
    return false;
  }

  const std::string& why() const { return fWhy; }
  // After a complete parse: whether the model holds together, else the reason.
  bool finish(std::string* why);

 private:
  // One node array of the tree being read. Conditions go to floats and the other arrays to
  // integers, so the sum of both sizes is the element count.
  struct NodeArrayDraft {
    bool seen = false;
    bool bad = false;         // an element that is not a number of the array's kind
    bool outOfRange = false;  // an index beyond its type
    std::vector<int32_t> integers;
    std::vector<float> floats;
    size_t size() const { return integers.size() + floats.size(); }
  };

  static int arrayIndex(const std::string& key) {
    static const char* const kKeys[kArrayCount] = {"left_children", "right_children", "split_indices",
                                                   "split_conditions", "default_left", "split_type"};
    for (int i = 0; i < kArrayCount; ++i)
      if (key == kKeys[i]) return i;
    return -1;
  }

  Place here() const { return fStack.empty() ? Place::Top : fStack.back(); }
  bool giveUp(std::string reason) {
    fWhy = std::move(reason);
    return false;
  }
  bool enter() {
    // Tested before the push and for skipped containers as well, so the stack does not grow past
    // the limit.
    if (fStack.size() >= TreeEnsemble::kMaxNesting)
      return giveUp("nested deeper than " + std::to_string(TreeEnsemble::kMaxNesting) + " levels");
    return true;
  }
  void resetTrees() {
    // A second "trees" (or booster) replaces what an earlier one gave.
    fModel.fRoots.clear();
    fModel.fFlat.clear();
    fModel.fDepths.clear();
    // -1 means no split seen. It is below any feature count, so an ensemble of lone leaves passes
    // the range check even with no features.
    fModel.fMaxFeature = -1;
    fTreeErrors = 0;
    fTreeWhy.clear();
  }

  // A container where a scalar of the model belongs.
  void markContainer() { scalarAt(Value::object()); }

  bool scalar(Value v) {
    if (fStack.empty()) return true;  // a top-level scalar: not a model
    return scalarAt(std::move(v));
  }

  bool scalarAt(Value v) {
    // Besides storing the wanted scalars, this handles a scalar where a container belongs: it
    // wipes what an earlier use of the same key gave, so the last one counts.
    switch (here()) {
      case Place::Learner:
        if (fKey == "gradient_booster") fBoosterName = Value(), fBoosterBad = true;
        if (fKey == "learner_model_param") fParamsSeen = false;
        if (fKey == "feature_names") fNames.clear(), fNamesBad = false;
        if (fKey == "objective") fObjective = Value();
        break;
      case Place::Params:
        if (fKey == "num_feature" || fKey == "base_score" || fKey == "num_class" || fKey == "num_target")
          fParams[fKey] = std::move(v);
        break;
      case Place::Objective:
        if (fKey == "name") fObjective = std::move(v);
        break;
      case Place::Names:
        // An object or array among the names arrives here as an object value and marks the list
        // bad as well.
        if (!v.is_string()) {
          fNamesBad = true;
        } else {
          fNames.push_back(v.get<std::string>());
        }
        break;
      case Place::Booster:
        if (fKey == "name") fBoosterName = std::move(v);
        if (fKey == "model") fTreesSeen = false, resetTrees();
        break;
      case Place::BoosterModel:
        if (fKey == "trees") fTreesSeen = false, resetTrees();
        break;
      case Place::Trees:
        // A tree that is not an object.
        ++fTreeErrors;
        // Only the first reason is kept. It is reported by finish, because a later "trees" may
        // still replace this list and clear the error.
        if (fTreeWhy.empty()) fTreeWhy = "bad node count";
        break;
      case Place::Tree:
        if (arrayIndex(fKey) >= 0) {
          fArrays[arrayIndex(fKey)] = NodeArrayDraft();
          // Seen and bad together make treeProblem refuse the tree, even when a proper array of
          // this name came earlier.
          fArrays[arrayIndex(fKey)].seen = true;
          fArrays[arrayIndex(fKey)].bad = true;
        }
        if (fKey == "tree_param") fNumNodes = Value();
        break;
      case Place::TreeParam:
        if (fKey == "num_nodes") fNumNodes = std::move(v);
        break;
      case Place::NodeArray:
        return element(v);
      default:
        break;
    }
    return true;
  }

  bool element(const Value& v) {
    NodeArrayDraft& a = fArrays[fArray];
    // Stops the parse while the array is still being read, before the tree's declared node count
    // is looked at.
    if (a.size() >= TreeEnsemble::kMaxNodes) return giveUp("model too large");
    if (fArray == kCondition) {
      auto f = floatField(v);
      if (!f) a.bad = true;
      // A bad element still takes a slot with 0, so it counts toward the limit above; the flag is
      // what refuses the tree.
      a.floats.push_back(f ? static_cast<float>(*f) : 0.0f);
      return true;
    }
    auto i = integerField(v);
    if (!i) a.bad = true;
    int64_t x = i.value_or(0);
    if (fArray == kLeft || fArray == kRight) {
      // Out-of-range values become 0 so that the narrowing below is well defined, and the flag
      // carries the error.
      if (x < -1 || x > INT32_MAX) a.outOfRange = true, x = 0;
    } else if (fArray == kFeature) {
      if (x < 0 || x > UINT32_MAX) a.outOfRange = true, x = 0;
    } else if (fArray == kDefault) {
      x = x != 0;
    } else if (fArray == kType) {
      // Type 0 is a numerical split; any other sets the flag that treeProblem reports as a
      // categorical split.
      if (x != 0) a.outOfRange = true;
      x = 0;
    }
    // Going through uint32_t keeps the bits of a large feature index: 3000000000 is stored as
    // -1294967296, and finishTree casts it back to 3000000000.
    a.integers.push_back(static_cast<int32_t>(static_cast<uint32_t>(x)));
    return true;
  }

  // A tree's object ended: checked, and added to the ensemble or its error kept.
  bool finishTree() {
    // Has to come first: it proves that the five required arrays have the same length, which the
    // indexing below depends on.
    std::string why = treeProblem();
    if (why.empty()) {
      std::vector<TreeEnsemble::Node> nodes(fArrays[kLeft].integers.size());
      for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].left = fArrays[kLeft].integers[i];
        nodes[i].right = fArrays[kRight].integers[i];
        nodes[i].feature = static_cast<uint32_t>(fArrays[kFeature].integers[i]);
        nodes[i].value = fArrays[kCondition].floats[i];
        nodes[i].defaultLeft = static_cast<uint8_t>(fArrays[kDefault].integers[i]);
        // A leaf's split index is meaningless; keep it in range for the check.
        if (nodes[i].left == -1) nodes[i].feature = 0;
      }
      // Frees the drafts before addTree makes its own copy of the nodes.
      for (auto& a : fArrays) a = NodeArrayDraft();
      if (!fModel.addTree(std::move(nodes), &why)) {
        // Passing the size limit ends the parse at once, while any other fault in the tree is only
        // counted.
        if (why == "model too large") return giveUp(why);
      } else {
        return true;
      }
    }
    for (auto& a : fArrays) a = NodeArrayDraft();
    ++fTreeErrors;
    if (fTreeWhy.empty()) fTreeWhy = why;
    return true;
  }

  // Gives the reason to refuse the collected tree, or an empty string. It looks at each array by
  // itself; how the nodes connect is left to addTree.
  std::string treeProblem() const {
    auto n = integerField(fNumNodes);
    if (!n || *n <= 0 || *n > TreeEnsemble::kMaxNodes) return "bad node count";
    for (int i = kLeft; i <= kDefault; ++i) {
      const NodeArrayDraft& a = fArrays[i];
      if (!a.seen || a.bad || a.size() != static_cast<size_t>(*n)) return "bad node arrays";
    }
    // "split_type" may be absent. When it is there its values are checked, but its length is not
    // compared.
    if (fArrays[kType].seen && (fArrays[kType].bad || fArrays[kType].outOfRange))
      return "categorical splits are not supported";
    if (fArrays[kLeft].outOfRange || fArrays[kRight].outOfRange) return "child index out of range";
    if (fArrays[kFeature].outOfRange) return "feature index out of range";
    return "";
  }

  // Filled directly as trees end, so it is only partly built until finish succeeds. It belongs to
  // the caller and must outlive the parser.
  TreeEnsemble& fModel;
  // One entry per open container, the innermost last.
  std::vector<Place> fStack;
  std::string fKey, fWhy;
  bool fLearnerSeen = false, fParamsSeen = false, fTreesSeen = false, fBoosterBad = false;
  Value fParams = Value::object();
  Value fObjective, fBoosterName, fNumNodes;
  std::vector<std::string> fNames;
  bool fNamesBad = false;
  NodeArrayDraft fArrays[kArrayCount];
  // The kind of the array now open. It is meaningful only while the place is NodeArray.
  int fArray = 0;
  size_t fTreeErrors = 0;
  std::string fTreeWhy;

  friend class TreeEnsemble;
};

// Judges the collected parts in a fixed order, so a file with several faults reports the first of
// them. It moves the names out and therefore runs once.
bool TreeModelParser::finish(std::string* why) {
  if (!fLearnerSeen) return fail(why, "not a tree-ensemble model");
  if (fBoosterBad || !fBoosterName.is_string() || fBoosterName.get_ref<const std::string&>() != "gbtree")
    return fail(why, "unsupported booster");
  if (!fParamsSeen) return fail(why, "missing model parameters");
  // -1 and NAN stand for absent or unreadable parameters, which lets the two range checks below
  // refuse them without a case of their own.
  int64_t numFeature = -1;
  double baseScore = NAN;
  if (fParams.contains("num_feature")) numFeature = integerField(fParams["num_feature"]).value_or(-1);
  if (fParams.contains("base_score")) baseScore = floatField(fParams["base_score"]).value_or(NAN);
  if (numFeature < 0 || numFeature > TreeEnsemble::kMaxFeatures) return fail(why, "bad feature count");
  if (!std::isfinite(baseScore)) return fail(why, "bad base score");
  for (const char* key : {"num_class", "num_target"}) {
    if (fParams.contains(key)) {
      auto v = integerField(fParams[key]);
      // An absent key, 0 and 1 are accepted as a single output.
      if (!v || *v > 1) return fail(why, "only models with one output are supported");
    }
  }
  if (!fObjective.is_string()) return fail(why, "missing objective");
  auto margin = baseMarginFor(fObjective.get<std::string>(), static_cast<float>(baseScore));
  if (!margin) return fail(why, "unsupported objective or base score");
  fModel.fFeatureCount = static_cast<uint32_t>(numFeature);
  fModel.fBaseMargin = *margin;
  if (fNamesBad) return fail(why, "bad feature name");
  if (!fNames.empty()) {
    if (fNames.size() != fModel.fFeatureCount) return fail(why, "feature names do not match the feature count");
    fModel.fFeatureNames = std::move(fNames);
    fModel.fNamed = true;
  } else {
    // Unnamed features get their position as name, "0", "1" and so on. fNamed stays as it was, so
    // writeCompiled leaves these names out and readCompiled makes them again.
    for (uint32_t i = 0; i < fModel.fFeatureCount; ++i) fModel.fFeatureNames.push_back(std::to_string(i));
  }
  if (!fTreesSeen) return fail(why, "missing trees");
  if (fTreeErrors > 0) {
    if (why) *why = fTreeWhy;
    return false;
  }
  // The check addTree put off, now that the count is known: with 4 features the largest valid
  // index is 3. predict reads the row without testing the index.
  if (fModel.fMaxFeature >= static_cast<int64_t>(fModel.fFeatureCount)) return fail(why, "feature index out of range");
  fModel.indexNames();
  return true;
}

std::optional<TreeEnsemble> TreeEnsemble::fromXGBoostText(std::string_view text, std::string* why) {
  if (text.size() > kMaxSourceBytes) {
    if (why)
      *why = "tree model of " + std::to_string(text.size()) + " bytes is above the limit of " +
             std::to_string(kMaxSourceBytes) + " bytes";
    return std::nullopt;
  }
  TreeEnsemble model;
  TreeModelParser parser(model);
  // The result is false both for malformed text and when a handler gave up at a limit; why() tells
  // the two apart.
  if (!nlohmann::json::sax_parse(text.begin(), text.end(), &parser)) {
    if (why) *why = parser.why().empty() ? "model file is not JSON" : parser.why();
    return std::nullopt;
  }
  if (!parser.finish(why)) return std::nullopt;
  return model;
}

bool TreeEnsemble::writeCompiled(const std::filesystem::path& file, std::string* why) const {
  // Written through a small buffer: the file is never held whole in memory.
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  std::string out(kMagic, sizeof kMagic);
  // Hands the buffered bytes to the stream. Errors stay recorded in the stream and are looked at
  // once, after the close.
  auto flush = [&] {
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    out.clear();
  };
  // Layout after the magic: feature count, margin, named flag, the names if named, the tree count,
  // then for each tree its node count and nodes. readCompiled must read the same fields in the
  // same order and widths.
  put<uint32_t>(out, fFeatureCount);
  put<float>(out, fBaseMargin);
  put<uint8_t>(out, fNamed ? 1 : 0);
  if (fNamed) {
    for (const std::string& name : fFeatureNames) {
      put<uint32_t>(out, static_cast<uint32_t>(name.size()));
      out += name;
      if (out.size() >= (1u << 20)) flush();
    }
  }
  put<uint32_t>(out, static_cast<uint32_t>(fRoots.size()));
  for (size_t t = 0; t < fRoots.size(); ++t) {
    const int32_t begin = fRoots[t];
    // A tree ends where the next root begins, and the last one at the end of the array.
    const int32_t end = t + 1 < fRoots.size() ? fRoots[t + 1] : static_cast<int32_t>(fFlat.size());
    put<uint32_t>(out, static_cast<uint32_t>(end - begin));
    for (int32_t i = begin; i < end; ++i) {
      const FlatNode& node = fFlat[i];
      const bool leaf = node.child[0] == i;
      // Back to numbers within the tree: with begin 3, children 4 and 5 are written as 1 and 2.
      // Leaves get -1 again, as addTree expects on reading.
      put<int32_t>(out, leaf ? -1 : node.child[0] - begin);
      put<int32_t>(out, leaf ? -1 : node.child[1] - begin);
      put<uint32_t>(out, leaf ? 0 : node.featureAndDefault & 0x7fffffffu);
      put<float>(out, node.value);
      put<uint8_t>(out, leaf ? 0 : static_cast<uint8_t>(node.featureAndDefault >> 31));
      if (out.size() >= (1u << 20)) flush();
    }
  }
  flush();
  // Closed before the test, because the last buffered bytes may fail to be written only now.
  f.close();
  if (!f) return fail(why, "cannot write compiled model");
  return true;
}

// Does not rely on the file coming from writeCompiled: limits, tree shapes and feature indices are
// checked anew, and a model is returned only when the whole file fits.
std::optional<TreeEnsemble> TreeEnsemble::readCompiled(const std::filesystem::path& file, std::string* why) {
  auto refuse = [&](const char* reason) -> std::optional<TreeEnsemble> {
    fail(why, reason);
    return std::nullopt;
  };
  std::string reason;
  auto bytes = tallyrunner::readRegularFile(file, kMaxCompiledBytes, &reason);
  // The size limit is told from other read failures by the start of the reason text, so that
  // wording in readRegularFile matters here.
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
      // getString compares the length with the bytes left before it copies, so a huge length is
      // refused without allocating for it.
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
      // The five fields take 4 + 4 + 4 + 4 + 1 = 17 bytes, the figure used in the check above; a
      // new field must change both.
      if (!r.get(node.left) || !r.get(node.right) || !r.get(node.feature) || !r.get(node.value) ||
          !r.get(node.defaultLeft))
        return refuse("truncated model");
    }
    // addTree has already stored the reason. It also refuses a tree of zero nodes.
    if (!model.addTree(std::move(nodes), why)) return std::nullopt;
  }
  if (!r.atEnd()) return refuse("trailing bytes after the model");
  if (model.fMaxFeature >= static_cast<int64_t>(model.fFeatureCount)) return refuse("feature index out of range");
  model.indexNames();
  return model;
}

// The row must hold featureCount() floats, with NaN for missing ones. The ensemble is only read,
// so calls may run side by side.
float TreeEnsemble::predict(const float* row) const {
  // Trees are walked in groups in lockstep, so the loads of one level of
  // several trees overlap; a leaf keeps pointing at itself until the group's
  // deepest tree is done. Leaf values are added in tree order.
  constexpr size_t kGroup = 8;
  float sum = fBaseMargin;
  const FlatNode* nodes = fFlat.data();
  const size_t trees = fRoots.size();
  for (size_t start = 0; start < trees; start += kGroup) {
    // 20 trees are walked as groups of 8, 8 and 4.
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
        // A leaf has feature 0 and so reads row[0]. That element exists, because a depth above 0
        // means there is a split, whose feature lies below the feature count.
        float v = row[node.featureAndDefault & 0x7fffffffu];
        // The default bit is 1 for left. With a split value of 3, 2.5 gives right = 0 and 3 gives
        // right = 1; NaN with the bit set gives 1 ^ 1 = 0, so left.
        unsigned missingLeft = node.featureAndDefault >> 31;
        // NaN compares false: without the default it goes right.
        unsigned right = v != v ? (missingLeft ^ 1u) : static_cast<unsigned>(!(v < node.value));
        at[k] = node.child[right];
      }
    }
    // After depth steps each position is a leaf, whose value field holds the tree's output instead
    // of a split threshold. Float sums depend on the order, so the grouping must not change it.
    for (size_t k = 0; k < n; ++k) sum += nodes[at[k]].value;
  }
  return sum;
}

}  // namespace inferix
