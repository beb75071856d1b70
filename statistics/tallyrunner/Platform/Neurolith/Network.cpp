#include "statistics/tallyrunner/Platform/Neurolith/Network.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "statistics/tallyrunner/Platform/Neurolith/DenseKernels.h"

namespace neurolith {

using tallyrunner::Value;

namespace {

std::optional<Activation> activationFromName(const std::string& name) {
  if (name == "linear") return Activation::Linear;
  if (name == "relu") return Activation::Relu;
  if (name == "sigmoid") return Activation::Sigmoid;
  if (name == "tanh") return Activation::Tanh;
  return std::nullopt;
}

// Floats that one pass keeps in activations and gradient rows (16 MB): a
// batch larger than that runs in parts.
constexpr size_t kScratchFloats = 4u << 20;

void activateAll(const dense::Kernels& kernels, Activation a, float* y, size_t n) {
  switch (a) {
    case Activation::Linear: return;
    case Activation::Relu:
      for (size_t i = 0; i < n; ++i) y[i] = y[i] > 0 ? y[i] : 0;
      return;
    case Activation::Sigmoid: kernels.logistic(y, n); return;
    case Activation::Tanh: kernels.tanh(y, n); return;
  }
}

// d = d * act'(z) in place, the derivative taken from the outputs y = act(z):
// a rectifier's output is positive exactly where its input is.
void applyDerivative(Activation a, const float* y, float* d, size_t n) {
  switch (a) {
    case Activation::Linear: return;
    case Activation::Relu:
      for (size_t i = 0; i < n; ++i) d[i] *= y[i] > 0 ? 1.0f : 0.0f;
      return;
    case Activation::Sigmoid:
      for (size_t i = 0; i < n; ++i) d[i] *= y[i] * (1 - y[i]);
      return;
    case Activation::Tanh:
      for (size_t i = 0; i < n; ++i) d[i] *= 1 - y[i] * y[i];
      return;
  }
}

bool readFloats(const Value& array, size_t expected, std::vector<float>& out) {
  if (!array.is_array() || array.size() != expected) return false;
  out.clear();
  out.reserve(expected);
  for (const Value& v : array) {
    if (!v.is_number()) return false;
    double d = v.get<double>();
    if (!std::isfinite(d)) return false;
    out.push_back(static_cast<float>(d));
  }
  return true;
}

}  // namespace

const char* activationName(Activation activation) {
  switch (activation) {
    case Activation::Linear: return "linear";
    case Activation::Relu: return "relu";
    case Activation::Sigmoid: return "sigmoid";
    case Activation::Tanh: return "tanh";
  }
  return "linear";
}

std::optional<Network> Network::fromJson(const Value& json, std::string* why) {
  auto fail = [&](const std::string& reason) -> std::optional<Network> {
    if (why) *why = reason;
    return std::nullopt;
  };
  if (!json.is_object() || json.value("format", "") != "neurolith.net") return fail("not a network description");
  const Value* inputSize = tallyrunner::plist::find(json, "inputSize");
  const Value* layers = tallyrunner::plist::find(json, "layers");
  if (!inputSize || !inputSize->is_number_integer() || !layers || !layers->is_array())
    return fail("missing inputSize or layers");
  Network net;
  if (inputSize->get<int64_t>() <= 0 || inputSize->get<int64_t>() > static_cast<int64_t>(kMaxParameters))
    return fail("bad inputSize");
  net.fInputSize = inputSize->get<size_t>();
  if (layers->empty() || layers->size() > kMaxLayers) return fail("bad layer count");
  size_t inputs = net.fInputSize;
  size_t parameters = 0;
  for (const Value& l : *layers) {
    if (!l.is_object()) return fail("layer is not a dictionary");
    DenseLayer layer;
    layer.name = l.value("name", "");
    if (layer.name.empty()) return fail("layer without name");
    if (net.layerIndex(layer.name)) return fail("duplicate layer name");
    const Value* outputs = tallyrunner::plist::find(l, "outputs");
    if (!outputs || !outputs->is_number_integer()) return fail("layer without outputs");
    if (outputs->get<int64_t>() <= 0 || outputs->get<int64_t>() > static_cast<int64_t>(kMaxParameters))
      return fail("bad layer outputs");
    layer.outputs = outputs->get<size_t>();
    layer.inputs = inputs;
    if (layer.outputs > (kMaxParameters - parameters) / (inputs + 1)) return fail("network too large");
    parameters += layer.outputs * (inputs + 1);
    auto activation = activationFromName(l.value("activation", "linear"));
    if (!activation) return fail("unknown activation");
    layer.activation = *activation;
    const Value* weights = tallyrunner::plist::find(l, "weights");
    const Value* biases = tallyrunner::plist::find(l, "biases");
    if (!weights || !readFloats(*weights, layer.outputs * layer.inputs, layer.weights))
      return fail("bad weights of layer " + layer.name);
    if (!biases || !readFloats(*biases, layer.outputs, layer.biases))
      return fail("bad biases of layer " + layer.name);
    inputs = layer.outputs;
    net.fLayers.push_back(std::move(layer));
  }
  return net;
}

std::optional<Network> Network::load(const std::filesystem::path& path, std::string* why) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    if (why) *why = "cannot read network file";
    return std::nullopt;
  }
  if (size > kMaxFileBytes) {
    if (why) *why = "network file too large";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  Value json = Value::parse(in, nullptr, false);
  if (json.is_discarded()) {
    if (why) *why = "network file is not JSON";
    return std::nullopt;
  }
  return fromJson(json, why);
}

Value Network::toJson() const {
  Value layers = Value::array();
  for (const DenseLayer& l : fLayers) {
    layers.push_back({{"name", l.name},
                      {"outputs", l.outputs},
                      {"activation", activationName(l.activation)},
                      {"weights", l.weights},
                      {"biases", l.biases}});
  }
  return Value{{"format", "neurolith.net"}, {"inputSize", fInputSize}, {"layers", layers}};
}

std::optional<size_t> Network::layerIndex(const std::string& name) const {
  for (size_t i = 0; i < fLayers.size(); ++i) {
    if (fLayers[i].name == name) return i;
  }
  return std::nullopt;
}

size_t Network::rowsPerPass() const {
  size_t widths = fInputSize, widest = fInputSize;
  for (const DenseLayer& l : fLayers) {
    widths += l.outputs;
    widest = std::max(widest, l.outputs);
  }
  return std::max<size_t>(1, kScratchFloats / (widths + 2 * widest));
}

void Network::forwardRows(const float* inputs, size_t rows) const {
  const dense::Kernels& kernels = dense::kernels();
  fScratch.activations.resize(fLayers.size());
  const float* x = inputs;
  for (size_t l = 0; l < fLayers.size(); ++l) {
    const DenseLayer& layer = fLayers[l];
    std::vector<float>& y = fScratch.activations[l];
    y.resize(rows * layer.outputs);
    kernels.affine(x, rows, layer.inputs, layer.weights.data(), layer.biases.data(), layer.outputs, y.data());
    activateAll(kernels, layer.activation, y.data(), y.size());
    x = y.data();
  }
}

void Network::forward(const float* inputs, size_t count, std::vector<float>& outputs) const {
  size_t n = outputSize();
  outputs.resize(count * n);
  size_t step = rowsPerPass();
  for (size_t start = 0; start < count; start += step) {
    size_t rows = std::min(step, count - start);
    const float* in = inputs + start * fInputSize;
    forwardRows(in, rows);
    const float* out = fLayers.empty() ? in : fScratch.activations.back().data();
    std::copy(out, out + rows * n, outputs.begin() + static_cast<ptrdiff_t>(start * n));
  }
}

std::vector<float> Network::forward(const std::vector<float>& input) const {
  std::vector<float> out;
  forward(input.data(), 1, out);
  return out;
}

double Network::lossAndGradient(const float* out, const float* target, size_t n, Objective objective, float* grad) {
  if (objective == Objective::SquaredError) {
    double loss = 0;
    for (size_t k = 0; k < n; ++k) {
      double d = static_cast<double>(out[k]) - target[k];
      loss += 0.5 * d * d;
      if (grad) grad[k] = static_cast<float>(d);
    }
    return loss;
  }
  // Softmax cross-entropy, stable form: log p_k = z_k - max - log(sum exp(z_j - max)).
  double max = *std::max_element(out, out + n);
  double sum = 0;
  for (size_t k = 0; k < n; ++k) sum += std::exp(out[k] - max);
  double logSum = std::log(sum);
  double targetSum = 0;
  double loss = 0;
  for (size_t k = 0; k < n; ++k) {
    double logP = out[k] - max - logSum;
    loss -= target[k] * logP;
    targetSum += target[k];
  }
  if (grad) {
    // d/dz_j of -sum_k t_k log p_k = p_j * sum_k t_k - t_j.
    for (size_t k = 0; k < n; ++k) {
      double p = std::exp(out[k] - max - logSum);
      grad[k] = static_cast<float>(p * targetSum - target[k]);
    }
  }
  return loss;
}

double Network::loss(const Example& example, Objective objective) const {
  std::vector<float> out = forward(example.input);
  return lossAndGradient(out.data(), example.target.data(), out.size(), objective, nullptr);
}

double Network::sgdStep(const std::vector<const Example*>& batch, Objective objective, float learningRate,
                        const std::vector<bool>& trainable, float clipNorm) {
  if (batch.empty()) return 0;
  auto isTrainable = [&](size_t l) { return l < trainable.size() && trainable[l]; };
  // The backward pass stops at the lowest trainable layer: nothing below it changes.
  size_t lowest = fLayers.size();
  for (size_t l = fLayers.size(); l-- > 0;) {
    if (isTrainable(l)) lowest = l;
  }
  Scratch& s = fScratch;
  s.weightGrads.resize(fLayers.size());
  s.biasGrads.resize(fLayers.size());
  for (size_t l = lowest; l < fLayers.size(); ++l) {
    if (!isTrainable(l)) continue;
    s.weightGrads[l].resize(fLayers[l].weights.size());
    s.biasGrads[l].resize(fLayers[l].biases.size());
  }
  const dense::Kernels& kernels = dense::kernels();
  size_t n = outputSize();
  size_t step = rowsPerPass();
  double totalLoss = 0;
  for (size_t start = 0; start < batch.size(); start += step) {
    size_t rows = std::min(step, batch.size() - start);
    s.inputs.resize(rows * fInputSize);
    for (size_t r = 0; r < rows; ++r)
      std::copy_n(batch[start + r]->input.data(), fInputSize, s.inputs.begin() + static_cast<ptrdiff_t>(r * fInputSize));
    forwardRows(s.inputs.data(), rows);
    const float* out = fLayers.empty() ? s.inputs.data() : s.activations.back().data();
    // delta holds dL/dy of the current layer's outputs, then dL/dz.
    s.delta.resize(rows * n);
    for (size_t r = 0; r < rows; ++r)
      totalLoss += lossAndGradient(out + r * n, batch[start + r]->target.data(), n, objective, s.delta.data() + r * n);
    for (size_t l = fLayers.size(); l-- > lowest;) {
      const DenseLayer& layer = fLayers[l];
      applyDerivative(layer.activation, s.activations[l].data(), s.delta.data(), rows * layer.outputs);
      if (isTrainable(l)) {
        const float* x = l == 0 ? s.inputs.data() : s.activations[l - 1].data();
        kernels.weightGradient(s.delta.data(), x, rows, layer.outputs, layer.inputs, s.weightGrads[l].data(),
                               s.biasGrads[l].data(), start > 0);
      }
      if (l == lowest) break;
      s.nextDelta.resize(rows * layer.inputs);
      kernels.inputGradient(s.delta.data(), layer.weights.data(), rows, layer.outputs, layer.inputs,
                            s.nextDelta.data());
      std::swap(s.delta, s.nextDelta);
    }
  }
  double meanLoss = totalLoss / static_cast<double>(batch.size());
  double scale = 1.0 / static_cast<double>(batch.size());
  if (clipNorm > 0) {
    double sq = 0;
    for (size_t l = lowest; l < fLayers.size(); ++l) {
      if (!isTrainable(l)) continue;
      for (float g : s.weightGrads[l]) sq += static_cast<double>(g) * g;
      for (float g : s.biasGrads[l]) sq += static_cast<double>(g) * g;
    }
    double norm = std::sqrt(sq) * scale;
    if (norm > clipNorm) scale *= clipNorm / norm;
  }
  double rate = learningRate * scale;
  for (size_t l = lowest; l < fLayers.size(); ++l) {
    if (!isTrainable(l)) continue;
    DenseLayer& layer = fLayers[l];
    const float* gw = s.weightGrads[l].data();
    const float* gb = s.biasGrads[l].data();
    for (size_t k = 0; k < layer.weights.size(); ++k)
      layer.weights[k] = static_cast<float>(layer.weights[k] - rate * gw[k]);
    for (size_t k = 0; k < layer.biases.size(); ++k)
      layer.biases[k] = static_cast<float>(layer.biases[k] - rate * gb[k]);
  }
  return meanLoss;
}

void Network::reinitialize(size_t layer, uint64_t seed) {
  DenseLayer& l = fLayers.at(layer);
  std::mt19937_64 rng(seed);
  float limit = std::sqrt(6.0f / static_cast<float>(l.inputs + l.outputs));
  std::uniform_real_distribution<float> dist(-limit, limit);
  for (float& w : l.weights) w = dist(rng);
  std::fill(l.biases.begin(), l.biases.end(), 0.0f);
}

}  // namespace neurolith
