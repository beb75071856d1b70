#include "statistics/tallyrunner/Platform/Neurolith/Network.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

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

float activate(Activation a, float z) {
  switch (a) {
    case Activation::Linear: return z;
    case Activation::Relu: return z > 0 ? z : 0;
    case Activation::Sigmoid: return static_cast<float>(1.0 / (1.0 + std::exp(-static_cast<double>(z))));
    case Activation::Tanh: return std::tanh(z);
  }
  return z;
}

// Derivative from the pre-activation z and the output y = act(z).
float derivative(Activation a, float z, float y) {
  switch (a) {
    case Activation::Linear: return 1;
    case Activation::Relu: return z > 0 ? 1 : 0;
    case Activation::Sigmoid: return y * (1 - y);
    case Activation::Tanh: return 1 - y * y;
  }
  return 1;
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

void Network::forwardTrace(const std::vector<float>& input, Trace& trace) const {
  trace.outputs.assign(1, input);
  trace.pre.clear();
  for (const DenseLayer& l : fLayers) {
    const std::vector<float>& x = trace.outputs.back();
    std::vector<float> z(l.outputs), y(l.outputs);
    for (size_t o = 0; o < l.outputs; ++o) {
      double sum = l.biases[o];
      const float* w = &l.weights[o * l.inputs];
      for (size_t i = 0; i < l.inputs; ++i) sum += static_cast<double>(w[i]) * x[i];
      z[o] = static_cast<float>(sum);
      y[o] = activate(l.activation, z[o]);
    }
    trace.pre.push_back(std::move(z));
    trace.outputs.push_back(std::move(y));
  }
}

std::vector<float> Network::forward(const std::vector<float>& input) const {
  Trace trace;
  forwardTrace(input, trace);
  return trace.outputs.back();
}

double Network::lossAndGradient(const std::vector<float>& out, const std::vector<float>& target,
                                Objective objective, std::vector<float>* grad) {
  size_t n = out.size();
  if (grad) grad->assign(n, 0);
  if (objective == Objective::SquaredError) {
    double loss = 0;
    for (size_t k = 0; k < n; ++k) {
      double d = static_cast<double>(out[k]) - target[k];
      loss += 0.5 * d * d;
      if (grad) (*grad)[k] = static_cast<float>(d);
    }
    return loss;
  }
  // Softmax cross-entropy, stable form: log p_k = z_k - max - log(sum exp(z_j - max)).
  double max = *std::max_element(out.begin(), out.end());
  double sum = 0;
  for (float z : out) sum += std::exp(z - max);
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
      (*grad)[k] = static_cast<float>(p * targetSum - target[k]);
    }
  }
  return loss;
}

double Network::loss(const Example& example, Objective objective) const {
  return lossAndGradient(forward(example.input), example.target, objective, nullptr);
}

double Network::sgdStep(const std::vector<const Example*>& batch, Objective objective, float learningRate,
                        const std::vector<bool>& trainable, float clipNorm) {
  if (batch.empty()) return 0;
  std::vector<std::vector<double>> gw(fLayers.size()), gb(fLayers.size());
  for (size_t l = 0; l < fLayers.size(); ++l) {
    gw[l].assign(fLayers[l].weights.size(), 0);
    gb[l].assign(fLayers[l].biases.size(), 0);
  }
  double totalLoss = 0;
  Trace trace;
  std::vector<float> grad;
  for (const Example* example : batch) {
    forwardTrace(example->input, trace);
    totalLoss += lossAndGradient(trace.outputs.back(), example->target, objective, &grad);
    // grad holds dL/dy of the current layer; walk back through the stack.
    for (size_t l = fLayers.size(); l-- > 0;) {
      const DenseLayer& layer = fLayers[l];
      const std::vector<float>& x = trace.outputs[l];
      const std::vector<float>& y = trace.outputs[l + 1];
      std::vector<float> dz(layer.outputs);
      for (size_t o = 0; o < layer.outputs; ++o)
        dz[o] = grad[o] * derivative(layer.activation, trace.pre[l][o], y[o]);
      for (size_t o = 0; o < layer.outputs; ++o) {
        gb[l][o] += dz[o];
        double* g = &gw[l][o * layer.inputs];
        for (size_t i = 0; i < layer.inputs; ++i) g[i] += static_cast<double>(dz[o]) * x[i];
      }
      if (l == 0) break;
      std::vector<float> dx(layer.inputs, 0);
      for (size_t o = 0; o < layer.outputs; ++o) {
        const float* w = &layer.weights[o * layer.inputs];
        for (size_t i = 0; i < layer.inputs; ++i) dx[i] += w[i] * dz[o];
      }
      grad = std::move(dx);
    }
  }
  double scale = 1.0 / static_cast<double>(batch.size());
  if (clipNorm > 0) {
    double sq = 0;
    for (size_t l = 0; l < fLayers.size(); ++l) {
      if (!trainable[l]) continue;
      for (double g : gw[l]) sq += g * g * scale * scale;
      for (double g : gb[l]) sq += g * g * scale * scale;
    }
    double norm = std::sqrt(sq);
    if (norm > clipNorm) scale *= clipNorm / norm;
  }
  for (size_t l = 0; l < fLayers.size(); ++l) {
    if (!trainable[l]) continue;
    DenseLayer& layer = fLayers[l];
    for (size_t k = 0; k < layer.weights.size(); ++k)
      layer.weights[k] = static_cast<float>(layer.weights[k] - learningRate * gw[l][k] * scale);
    for (size_t k = 0; k < layer.biases.size(); ++k)
      layer.biases[k] = static_cast<float>(layer.biases[k] - learningRate * gb[l][k] * scale);
  }
  return totalLoss / static_cast<double>(batch.size());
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
