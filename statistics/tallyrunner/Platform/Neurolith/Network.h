#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "statistics/tallyrunner/Platform/PropertyList.h"

// The neural-network runtime's engine: a feed-forward stack of dense layers
// with per-layer activations, trained by mini-batch gradient descent.
//
// Network file (JSON):
//   {"format": "neurolith.net", "inputSize": N,
//    "layers": [{"name": "...", "outputs": M, "activation": "linear"|"relu"|
//                "sigmoid"|"tanh", "weights": [M*K floats, row-major by output],
//                "biases": [M floats]}, ...]}
// K is the previous layer's outputs (N for the first layer). The last layer's
// outputs are the logits of the classifier.
//
// A Network is a value whose copies share nothing. It keeps scratch space
// between calls, so even its const methods must not run on two threads at once.
namespace neurolith {

enum class Activation { Linear, Relu, Sigmoid, Tanh };

struct DenseLayer {
  std::string name;
  size_t inputs = 0;
  size_t outputs = 0;
  Activation activation = Activation::Linear;
  std::vector<float> weights;  // outputs x inputs, weights[o * inputs + i]
  std::vector<float> biases;   // outputs
};

// The loss a training step minimises over the last layer's outputs.
enum class Objective {
  // Softmax over the outputs, cross-entropy -sum(t_k log p_k) against a target
  // vector (soft targets allowed).
  SoftmaxCrossEntropy,
  // 0.5 * sum((y_k - t_k)^2).
  SquaredError,
};

struct Example {
  std::vector<float> input;
  std::vector<float> target;
};

class Network {
 public:
  // Networks above these sizes are refused when loading. The limits fit
  // together: a network within the parameter limit, written by toText()
  // (at most 16 bytes a number), stays within the file limit, which is also
  // the model framework's limit for a source model.
  static constexpr size_t kMaxFileBytes = 256u << 20;
  static constexpr size_t kMaxParameters = 8u << 20;
  static constexpr size_t kMaxLayers = 1024;
  static constexpr size_t kMaxNameBytes = 256;
  // Arrays and objects inside each other: a network needs 4 levels.
  static constexpr size_t kMaxNesting = 64;

  // Parses and validates a network description as it is read, without a
  // JSON tree; nullopt with the reason. isTreeModel, when given, tells
  // whether the text is instead a JSON object with the key "learner" (the
  // parse stops at that key; the rest is the tree parser's to read).
  static std::optional<Network> fromText(std::string_view text, std::string* why, bool* isTreeModel = nullptr);
  static std::optional<Network> fromJson(const tallyrunner::Value& json, std::string* why);
  // Reads a network file (a regular file, not through a link); nullopt with the reason.
  static std::optional<Network> load(const std::filesystem::path& path, std::string* why);
  // The description, every float written with the fewest digits that read
  // back as the same float.
  std::string toText() const;

  struct LayerShape {
    std::string name;
    size_t inputs = 0;
    size_t outputs = 0;
  };
  // The layers of a network file, read without keeping its numbers.
  static std::optional<std::vector<LayerShape>> shapeOfFile(const std::filesystem::path& path, std::string* why);

  size_t inputSize() const { return fInputSize; }
  size_t outputSize() const { return fLayers.empty() ? fInputSize : fLayers.back().outputs; }
  std::vector<DenseLayer>& layers() { return fLayers; }
  const std::vector<DenseLayer>& layers() const { return fLayers; }
  // Index of the named layer, or nullopt.
  std::optional<size_t> layerIndex(const std::string& name) const;

  // Outputs of the last layer for one input of inputSize() values.
  std::vector<float> forward(const std::vector<float>& input) const;
  // Outputs of the last layer for a batch: inputs holds count rows of
  // inputSize() values, outputs gets count rows of outputSize() values.
  void forward(const float* inputs, size_t count, std::vector<float>& outputs) const;

  // Loss of one example (the example's sizes must match the network).
  double loss(const Example& example, Objective objective) const;

  // One gradient-descent step over a batch: gradients are averaged over the
  // batch, optionally scaled down so that their global L2 norm is at most
  // clipNorm (clipNorm <= 0: no clipping), and applied with the learning rate
  // to the layers whose flag in `trainable` is true (a layer without a flag is
  // frozen). Returns the batch's mean loss before the update. Every example
  // must match the network's sizes. Frozen layers cost only their forward
  // pass and, above the lowest trainable layer, passing the gradient down.
  double sgdStep(const std::vector<const Example*>& batch, Objective objective, float learningRate,
                 const std::vector<bool>& trainable, float clipNorm = 0);

  // Fills every layer's weights with a seeded uniform Xavier draw and its biases with 0.
  void reinitialize(size_t layer, uint64_t seed);

 private:
  friend class NetworkParser;
  // The passes' buffers, kept from call to call so that a step allocates
  // nothing once they have grown to the network's and the batch's sizes.
  // A copy starts empty.
  struct Scratch {
    Scratch() = default;
    Scratch(const Scratch&) {}
    Scratch& operator=(const Scratch&) { return *this; }
    std::vector<float> inputs;                    // rows x inputSize(): the examples' inputs side by side
    std::vector<std::vector<float>> activations;  // [l]: rows x outputs of layer l
    std::vector<float> delta, nextDelta;          // dL/dz of the current layer and of the one below
    std::vector<std::vector<float>> weightGrads;  // per trainable layer, summed over the batch
    std::vector<std::vector<float>> biasGrads;
  };

  // Rows of a batch that one pass takes at once: the scratch space stays
  // bounded whatever the batch size.
  size_t rowsPerPass() const;
  // Runs rows inputs through the stack into fScratch.activations.
  void forwardRows(const float* inputs, size_t rows) const;
  // Loss and, when grad is not null, the gradient with respect to the last
  // layer's n outputs.
  static double lossAndGradient(const float* out, const float* target, size_t n, Objective objective, float* grad);

  size_t fInputSize = 0;
  std::vector<DenseLayer> fLayers;
  mutable Scratch fScratch;
};

const char* activationName(Activation activation);

}  // namespace neurolith
