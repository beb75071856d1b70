/*
 * Holds the small building blocks shared by the tests: conversions between floats, raw bytes and
 * JSON arrays, tiny models with outputs known in advance, and a temporary directory to write them
 * to. A path returned by the directory is good only while that object lives.
 */
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "statistics/tallyrunner/Platform/PropertyList.h"

namespace tallyrunner::testing {

inline DataRef floatsData(const std::vector<float>& values) {
  auto data = std::make_shared<Data>(values.size() * sizeof(float));
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!values.empty()) std::memcpy(data->data(), values.data(), data->size());
  return data;
}

inline std::vector<float> floatsOf(const Value& array) {
  std::vector<float> out;
  for (const Value& v : array) out.push_back(v.get<float>());
  return out;
}

// One tree: feature 0 < 1.5 gives -0.5, otherwise 0.5; base score 0.5 under
// the logistic objective is a base margin of 0.
inline Value stumpModel(int features) {
  // Node 0 is the split, and nodes 1 and 2 are leaves, marked by children of -1. A leaf keeps its
  // value in split_conditions.
  Value tree = {{"id", 0},
                {"tree_param", {{"num_nodes", "3"}, {"num_feature", std::to_string(features)}}},
                {"left_children", {1, -1, -1}},
                {"right_children", {2, -1, -1}},
                {"split_indices", {0, 0, 0}},
                {"split_conditions", {1.5, -0.5, 0.5}},
                {"default_left", {1, 0, 0}},
                {"split_type", {0, 0, 0}}};
  return {{"learner",
           {{"learner_model_param", {{"base_score", "5E-1"}, {"num_feature", std::to_string(features)}, {"num_class", "0"}}},
            {"objective", {{"name", "binary:logistic"}}},
            {"gradient_booster", {{"name", "gbtree"}, {"model", {{"trees", {tree}}, {"tree_info", {0}}}}}}}},
          {"version", {1, 7, 4}}};
}

// A network file of zero-weight linear layers of the given output sizes.
inline std::string zeroNetwork(size_t inputs, const std::vector<size_t>& outputs) {
  Value layers = Value::array();
  size_t in = inputs;
  for (size_t i = 0; i < outputs.size(); ++i) {
    // Each layer takes the previous one's outputs as its inputs: for 2 inputs and outputs {3, 6}
    // the weight counts are 6 and 18.
    layers.push_back({{"name", "layer" + std::to_string(i)},
                      {"outputs", outputs[i]},
                      {"activation", "linear"},
                      {"weights", std::vector<float>(in * outputs[i], 0.0f)},
                      {"biases", std::vector<float>(outputs[i], 0.0f)}});
    in = outputs[i];
  }
  return Value{{"format", "neurolith.net"}, {"inputSize", inputs}, {"layers", layers}}.dump();
}

// A fresh directory removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X characters in place and returns a pointer into this string, so it has
    // to be writable and live until fPath has copied it.
    std::string pattern = (std::filesystem::temp_directory_path() / "tallyrunner-test-XXXXXX").string();
    fPath = mkdtemp(pattern.data());
  }
  ~TempDir() {
    // The error code form keeps a failed removal from throwing out of the destructor. Symbolic
    // links are removed without touching their targets.
    std::error_code ec;
    std::filesystem::remove_all(fPath, ec);
  }
  // A copy would remove the directory while the other object still hands out its path.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return fPath; }
  std::filesystem::path write(const std::string& name, const std::string& contents) const {
    std::filesystem::path p = fPath / name;
    std::filesystem::create_directories(p.parent_path());
    // The stream is a temporary that closes at the end of this statement, so the contents are
    // flushed before the path is returned.
    std::ofstream(p, std::ios::binary) << contents;
    return p;
  }

 private:
  std::filesystem::path fPath;
};

}  // namespace tallyrunner::testing
