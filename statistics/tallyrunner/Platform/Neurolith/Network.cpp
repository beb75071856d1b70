/*
 * Reads, runs, trains and writes feed-forward networks of dense layers. Text passes through
 * NetworkParser, whose events gather layer drafts; finish then checks them in file order and
 * builds the network, so a file, a text and a JSON value obey one set of rules. Running and
 * training go in passes of limited row count: forwardRows leaves each layer's outputs in fScratch,
 * and sgdStep walks back through them to get the gradients. The next pass overwrites that scratch
 * space, so results must be used or copied before it.
 */
#include "statistics/tallyrunner/Platform/Neurolith/Network.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "statistics/tallyrunner/Platform/Neurolith/DenseKernels.h"
#include "statistics/tallyrunner/Platform/RegularFile.h"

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

// Applied to a whole batch at once, since each value depends on itself alone. The rectifier's test
// is false for NaN, so NaN becomes 0 there.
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
    // At an output of exactly 0 the slope is taken as 0, so that unit passes no gradient back.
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

}  // namespace

// The names must stay those that activationFromName accepts, or a network written by toText would
// not load again.
const char* activationName(Activation activation) {
  switch (activation) {
    case Activation::Linear: return "linear";
    case Activation::Relu: return "relu";
    case Activation::Sigmoid: return "sigmoid";
    case Activation::Tanh: return "tanh";
  }
  return "linear";
}

// Reads a network description as it streams by, storing only the numbers of
// the weights and biases as floats, so that memory stays a small multiple of
// the file; the numbers are counted as they come and the file is given up
// once they exceed the parameter limit. Unknown keys and their values are
// skipped. With shapeOnly the numbers are skipped too.
class NetworkParser : public nlohmann::json_sax<Value> {
 public:
 // What the parser gathered of one layer; checked when the whole file is
 // read, since the keys of an object may come in any order.
 struct LayerDraft {
  // False for an entry of "layers" that is not an object; the draft still takes its place in the
  // list, so that finish can refuse it.
  bool isObject = true;
  std::optional<std::string> name;
  bool nameBad = false;
  std::optional<int64_t> outputs;
  bool outputsBad = false;
  std::string activation = "linear";
  bool activationBad = false;
  bool weightsSeen = false, weightsBad = false;
  bool biasesSeen = false, biasesBad = false;
  std::vector<float> weights, biases;
 };

  // What each open container is, which decides how the values inside it are read. Skip marks one
  // whose contents are ignored, at whatever depth.
  enum class Place { Top, Layers, Layer, Weights, Biases, Skip };

  explicit NetworkParser(bool shapeOnly) : fShapeOnly(shapeOnly) {}

  bool null() override { return scalar(Kind::Other); }
  bool boolean(bool) override { return scalar(Kind::Other); }
  bool number_integer(number_integer_t v) override { return integer(static_cast<double>(v), v); }
  bool number_unsigned(number_unsigned_t v) override {
    // A value above INT64_MAX is held at that limit instead of turning negative, so the size
    // checks in finish see it as too large.
    return integer(static_cast<double>(v), v > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(v));
  }
  // A size written as 3.0 arrives here, not as an integer, and is refused by finish.
  bool number_float(number_float_t v, const string_t&) override { return number(v, std::nullopt); }
  bool string(string_t& v) override {
    fString = std::move(v);
    return scalar(Kind::String);
  }
  bool binary(binary_t&) override { return scalar(Kind::Other); }

  bool start_object(std::size_t) override {
    if (fStack.size() >= Network::kMaxNesting) return giveUp(nestingReason());
    Place place = here();
    // The root is told apart by the empty stack, because here() answers Top for it as well as for
    // values directly inside the root object.
    if (fStack.empty()) {
      fTopIsObject = true;
      fStack.push_back(Place::Top);
      return true;
    }
    if (place == Place::Layers) {
      if (fLayers.size() >= kLayerDraftLimit) return giveUp("bad layer count");
      fLayers.emplace_back();
      fStack.push_back(Place::Layer);
      return true;
    }
    markContainer();
    fStack.push_back(Place::Skip);
    return true;
  }
  bool end_object() override {
    fStack.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    if (fStack.size() >= Network::kMaxNesting) return giveUp(nestingReason());
    Place place = here();
    if (fStack.empty()) {
      fStack.push_back(Place::Skip);
      return true;
    }
    if (place == Place::Top && fKey == "layers") {
      fLayersSeen = true;
      // A repeated "layers" key starts the list afresh, so the layers of an earlier one are
      // dropped.
      fLayers.clear();
      fStack.push_back(Place::Layers);
      return true;
    }
    if (place == Place::Layer && (fKey == "weights" || fKey == "biases")) {
      LayerDraft& layer = fLayers.back();
      bool weights = fKey == "weights";
      (weights ? layer.weightsSeen : layer.biasesSeen) = true;
      (weights ? layer.weightsBad : layer.biasesBad) = false;
      // Numbers already stored under a repeated key leave the count before they are dropped; after
      // clear() the size would be 0.
      fNumbers -= (weights ? layer.weights : layer.biases).size();
      (weights ? layer.weights : layer.biases).clear();
      fStack.push_back(weights ? Place::Weights : Place::Biases);
      return true;
    }
    markContainer();
    fStack.push_back(Place::Skip);
    return true;
  }
  bool end_array() override {
    fStack.pop_back();
    return true;
  }
  bool key(string_t& key) override {
    // A tree-ensemble model: its own parser reads it, this one stops here.
    if (fStack.size() == 1 && here() == Place::Top && key == "learner") {
      fSawLearner = true;
      return giveUp("a tree-ensemble model");
    }
    // fKey is read only for values directly inside the root or a layer object. Each of those
    // follows its own key, so a key left over from a nested object does no harm.
    fKey = std::move(key);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    if (fWhy.empty()) fWhy = "network file is not JSON";
    return false;
  }

  // After a complete parse: the network, or nullopt with the reason.
  std::optional<Network> finish(std::string* why);
  const std::string& why() const { return fWhy; }
  bool sawLearner() const { return fSawLearner; }
  // The layers gathered (shapeOnly: without their numbers).
  std::vector<LayerDraft>& layers() { return fLayers; }
  std::optional<int64_t> inputSize() const { return fInputSize; }

 private:
  // More drafts than this cannot make a network; the count check names it.
  static constexpr size_t kLayerDraftLimit = Network::kMaxLayers + 1;
  enum class Kind { String, Number, Integer, Other };

  Place here() const { return fStack.empty() ? Place::Top : fStack.back(); }
  static std::string nestingReason() {
    return "model file nested deeper than " + std::to_string(Network::kMaxNesting) + " levels";
  }
  bool giveUp(const std::string& reason) {
    fWhy = reason;
    return false;
  }

  // A container where a scalar of the schema belongs.
  void markContainer() {
    // Callers have dealt with the root already, so an open container exists here. Weights nested
    // by row, as in [[1,2],[3,4]], mark the layer's weights bad, and the inner numbers are
    // skipped.
    Place place = here();
    if (place == Place::Top) {
      if (fKey == "format") fFormatBad = true;
      if (fKey == "inputSize") fInputSizeBad = true;
      if (fKey == "layers") fLayersBad = true;
    } else if (place == Place::Layers) {
      fLayers.emplace_back().isObject = false;
    } else if (place == Place::Layer) {
      fieldOfKind(Kind::Other);
    } else if (place == Place::Weights) {
      fLayers.back().weightsBad = true;
    } else if (place == Place::Biases) {
      fLayers.back().biasesBad = true;
    }
  }

  bool integer(double asDouble, int64_t v) {
    // Kept for a size field; in a weight list the double is used instead, so a weight may be
    // written as 1.
    fInteger = v;
    return number(asDouble, v);
  }

  bool number(double v, std::optional<int64_t> integer) {
    Place place = here();
    if (place == Place::Weights || place == Place::Biases) {
      LayerDraft& layer = fLayers.back();
      bool weights = place == Place::Weights;
      float f = static_cast<float>(v);
      // A double beyond the float range would train as infinity.
      if (!std::isfinite(v) || !std::isfinite(f)) {
        (weights ? layer.weightsBad : layer.biasesBad) = true;
        return true;
      }
      // Counted before being stored, and in a shape-only parse as well, so an oversized file stops
      // at the first number past the limit.
      if (++fNumbers > Network::kMaxParameters)
        return giveUp("network too large: its weights and biases hold more than the limit of " +
                      std::to_string(Network::kMaxParameters) + " parameters");
      if (!fShapeOnly) (weights ? layer.weights : layer.biases).push_back(f);
      return true;
    }
    return scalar(integer ? Kind::Integer : Kind::Number);
  }

  void fieldOfKind(Kind kind) {
    // A later value for the same key wins, and for name, outputs and activation a good one clears
    // the flag set by a bad one. For weights and biases this runs only when the value is not an
    // array, since start_array takes those.
    LayerDraft& layer = fLayers.back();
    if (fKey == "name") {
      layer.nameBad = kind != Kind::String;
      if (kind == Kind::String) layer.name = fString;
    } else if (fKey == "outputs") {
      layer.outputsBad = kind != Kind::Integer;
      if (kind == Kind::Integer) layer.outputs = fInteger;
    } else if (fKey == "activation") {
      layer.activationBad = kind != Kind::String;
      if (kind == Kind::String) layer.activation = fString;
    } else if (fKey == "weights") {
      layer.weightsSeen = true;
      layer.weightsBad = true;
    } else if (fKey == "biases") {
      layer.biasesSeen = true;
      layer.biasesBad = true;
    }
  }

  bool scalar(Kind kind) {
    Place place = here();
    if (fStack.empty()) return true;  // a top-level scalar: not a network
    if (place == Place::Top) {
      if (fKey == "format") {
        fFormatBad = kind != Kind::String;
        if (kind == Kind::String) fFormat = fString;
      } else if (fKey == "inputSize") {
        fInputSizeBad = kind != Kind::Integer;
        if (kind == Kind::Integer) fInputSize = fInteger;
      } else if (fKey == "layers") {
        fLayersBad = true;
      }
    } else if (place == Place::Layers) {
      fLayers.emplace_back().isObject = false;
    } else if (place == Place::Layer) {
      fieldOfKind(kind);
    } else if (place == Place::Weights) {
      // Numbers in the list were taken by number(), so what arrives here is a string, a boolean or
      // null.
      fLayers.back().weightsBad = true;
    } else if (place == Place::Biases) {
      fLayers.back().biasesBad = true;
    }
    return true;
  }

  bool fShapeOnly;
  std::vector<Place> fStack;
  std::string fKey, fString, fWhy;
  int64_t fInteger = 0;
  bool fTopIsObject = false, fSawLearner = false;
  std::optional<std::string> fFormat;
  bool fFormatBad = false;
  std::optional<int64_t> fInputSize;
  bool fInputSizeBad = false;
  bool fLayersSeen = false, fLayersBad = false;
  std::vector<LayerDraft> fLayers;
  size_t fNumbers = 0;
};

namespace {

// Writes a float with the fewest digits that read back as the same float.
void appendFloat(std::string& out, float v) {
  // std::to_chars ignores the locale, so the decimal mark is a point everywhere; 0.1f comes out as
  // 0.1, not 0.100000001.
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  out.append(buffer, ec == std::errc() ? end : buffer);
}

}  // namespace

// Builds the network layer by layer, each taking the previous layer's output count as its input
// width. The names and number arrays are moved out of the drafts, so this can run once per parse.
std::optional<Network> NetworkParser::finish(std::string* why) {
  auto fail = [&](const std::string& reason) -> std::optional<Network> {
    if (why) *why = reason;
    return std::nullopt;
  };
  if (!fTopIsObject || fFormatBad || fFormat != "neurolith.net") return fail("not a network description");
  if (!fInputSize || fInputSizeBad || !fLayersSeen || fLayersBad) return fail("missing inputSize or layers");
  if (*fInputSize <= 0 || *fInputSize > static_cast<int64_t>(Network::kMaxParameters)) return fail("bad inputSize");
  Network net;
  net.fInputSize = static_cast<size_t>(*fInputSize);
  if (fLayers.empty() || fLayers.size() > Network::kMaxLayers) return fail("bad layer count");
  size_t inputs = net.fInputSize;
  size_t parameters = 0;
  // The size the layers declare, for the error that refuses it: each factor
  // is within the parameter limit, so the sum cannot overflow.
  auto declaredParameters = [&] {
    uint64_t total = 0, width = net.fInputSize;
    for (const LayerDraft& d : fLayers) {
      if (!d.outputs || *d.outputs <= 0 || *d.outputs > static_cast<int64_t>(Network::kMaxParameters)) break;
      total += static_cast<uint64_t>(*d.outputs) * (width + 1);
      width = static_cast<uint64_t>(*d.outputs);
    }
    return total;
  };
  for (LayerDraft& draft : fLayers) {
    if (!draft.isObject) return fail("layer is not a dictionary");
    if (draft.nameBad || !draft.name || draft.name->empty()) return fail("layer without name");
    if (draft.name->size() > Network::kMaxNameBytes) return fail("layer name too long");
    if (net.layerIndex(*draft.name)) return fail("duplicate layer name");
    if (draft.outputsBad || !draft.outputs) return fail("layer without outputs");
    if (*draft.outputs <= 0 || *draft.outputs > static_cast<int64_t>(Network::kMaxParameters))
      return fail("bad layer outputs");
    DenseLayer layer;
    layer.name = std::move(*draft.name);
    layer.outputs = static_cast<size_t>(*draft.outputs);
    layer.inputs = inputs;
    // Dividing the room left avoids a product that could overflow. With a limit of 100, 15 used
    // and 3 inputs, 85 / 4 = 21 outputs fit (99 in all) and 22 would make 103.
    if (layer.outputs > (Network::kMaxParameters - parameters) / (inputs + 1))
      return fail("network too large: " + std::to_string(declaredParameters()) + " parameters, above the limit of " +
                  std::to_string(Network::kMaxParameters));
    // With inputSize 4 and layers of 3 and 2 outputs this adds 3 * 5 = 15 and 2 * 4 = 8, for 23
    // parameters; the extra 1 is the bias.
    parameters += layer.outputs * (inputs + 1);
    auto activation = draft.activationBad ? std::nullopt : activationFromName(draft.activation);
    if (!activation) return fail("unknown activation");
    layer.activation = *activation;
    const size_t weightCount = layer.outputs * layer.inputs;
    // A shape-only parse stored no numbers, so the arrays need only be present and well-formed;
    // their lengths are not compared.
    if (!draft.weightsSeen || draft.weightsBad || (!fShapeOnly && draft.weights.size() != weightCount))
      return fail("bad weights of layer " + layer.name);
    if (!draft.biasesSeen || draft.biasesBad || (!fShapeOnly && draft.biases.size() != layer.outputs))
      return fail("bad biases of layer " + layer.name);
    layer.weights = std::move(draft.weights);
    layer.biases = std::move(draft.biases);
    inputs = layer.outputs;
    net.fLayers.push_back(std::move(layer));
  }
  return net;
}

// A false result from sax_parse means either malformed JSON or a handler that gave up; the drafts
// are then incomplete and finish is not called. isTreeModel is set on failure as well, so a caller
// can tell a tree-ensemble model from a broken file.
std::optional<Network> Network::fromText(std::string_view text, std::string* why, bool* isTreeModel) {
  if (isTreeModel) *isTreeModel = false;
  NetworkParser parser(false);
  bool parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &parser);
  if (isTreeModel) *isTreeModel = parser.sawLearner();
  if (!parsed) {
    if (why) *why = parser.why().empty() ? "network file is not JSON" : parser.why();
    return std::nullopt;
  }
  return parser.finish(why);
}

std::optional<Network> Network::fromJson(const Value& json, std::string* why) { return fromText(json.dump(), why); }

std::optional<std::vector<Network::LayerShape>> Network::shapeOfFile(const std::filesystem::path& path,
                                                                     std::string* why) {
  auto text = tallyrunner::readRegularFile(path, kMaxFileBytes, why);
  if (!text) return std::nullopt;
  // Counts the numbers without storing them. A weight list of the wrong length is therefore
  // noticed by load but not here.
  NetworkParser parser(true);
  if (!nlohmann::json::sax_parse(text->begin(), text->end(), &parser)) {
    if (why) *why = parser.why().empty() ? "network file is not JSON" : parser.why();
    return std::nullopt;
  }
  auto net = parser.finish(why);
  if (!net) return std::nullopt;
  std::vector<LayerShape> shapes;
  for (const DenseLayer& l : net->layers()) shapes.push_back({l.name, l.inputs, l.outputs});
  return shapes;
}

std::optional<Network> Network::load(const std::filesystem::path& path, std::string* why) {
  std::string reason;
  auto text = tallyrunner::readRegularFile(path, kMaxFileBytes, &reason);
  if (!text) {
    if (why) *why = "cannot read network file: " + reason;
    return std::nullopt;
  }
  return fromText(*text, why);
}

std::string Network::toText() const {
  std::string out = "{\"format\":\"neurolith.net\",\"inputSize\":" + std::to_string(fInputSize) + ",\"layers\":[";
  for (size_t l = 0; l < fLayers.size(); ++l) {
    const DenseLayer& layer = fLayers[l];
    if (l) out += ',';
    // The name is dumped as a JSON value so that quotes and backslashes in it are escaped.
    out += "{\"name\":" + Value(layer.name).dump() + ",\"outputs\":" + std::to_string(layer.outputs) +
           ",\"activation\":\"" + activationName(layer.activation) + "\",\"weights\":[";
    for (size_t k = 0; k < layer.weights.size(); ++k) {
      if (k) out += ',';
      appendFloat(out, layer.weights[k]);
    }
    out += "],\"biases\":[";
    for (size_t k = 0; k < layer.biases.size(); ++k) {
      if (k) out += ',';
      appendFloat(out, layer.biases[k]);
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

std::optional<size_t> Network::layerIndex(const std::string& name) const {
  for (size_t i = 0; i < fLayers.size(); ++i) {
    if (fLayers[i].name == name) return i;
  }
  return std::nullopt;
}

size_t Network::rowsPerPass() const {
  // One row needs its inputs and every layer's outputs, plus two gradient rows as wide as the
  // widest of them. With 784 inputs and layers of 128 and 10 that is 922 + 2 * 784 = 2490 floats,
  // so 4194304 / 2490 gives 1684 rows.
  size_t widths = fInputSize, widest = fInputSize;
  for (const DenseLayer& l : fLayers) {
    widths += l.outputs;
    widest = std::max(widest, l.outputs);
  }
  // At least one row, or the loops that advance by this step would never end.
  return std::max<size_t>(1, kScratchFloats / (widths + 2 * widest));
}

// Leaves layer l's outputs in fScratch.activations[l], rows one after another, and feeds them to
// layer l + 1. The raw sums are overwritten by the activated values, so applyDerivative has to
// work from outputs.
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

// outputs is resized before inputs is read, so inputs must not point into it. With a step of 1684,
// 4000 rows run as 1684, 1684 and 632, each part copied out before the next overwrites the scratch
// rows.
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
  // Shifting by max makes the largest term exp(0) = 1, so large logits cannot overflow and the sum
  // is not 0. For outputs {1000, 1001} and target {0, 1} the sum is 1.368, the loss 0.313 and the
  // gradient {0.269, -0.269}.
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

// Returns the batch's mean loss as it was before the update. Gradients are summed over the passes
// and the weights change only at the end, so each part of a split batch sees the same weights.
double Network::sgdStep(const std::vector<const Example*>& batch, Objective objective, float learningRate,
                        const std::vector<bool>& trainable, float clipNorm) {
  if (batch.empty()) return 0;
  auto isTrainable = [&](size_t l) { return l < trainable.size() && trainable[l]; };
  // The backward pass stops at the lowest trainable layer: nothing below it changes.
  size_t lowest = fLayers.size();
  // Counting down leaves the smallest trainable index. If there is none, lowest stays at the layer
  // count, the loops over layers below do not run and only the loss is computed.
  for (size_t l = fLayers.size(); l-- > 0;) {
    if (isTrainable(l)) lowest = l;
  }
  Scratch& s = fScratch;
  s.weightGrads.resize(fLayers.size());
  s.biasGrads.resize(fLayers.size());
  for (size_t l = lowest; l < fLayers.size(); ++l) {
    if (!isTrainable(l)) continue;
    // Needs no zeroing: the first pass overwrites these and later ones add to them.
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
      // Turns dL/dy into dL/dz; both gradients below need the latter.
      applyDerivative(layer.activation, s.activations[l].data(), s.delta.data(), rows * layer.outputs);
      if (isTrainable(l)) {
        const float* x = l == 0 ? s.inputs.data() : s.activations[l - 1].data();
        kernels.weightGradient(s.delta.data(), x, rows, layer.outputs, layer.inputs, s.weightGrads[l].data(),
                               s.biasGrads[l].data(), start > 0);
      }
      if (l == lowest) break;
      s.nextDelta.resize(rows * layer.inputs);
      // Runs while the weights are still those of the forward pass. layer.inputs is the output
      // count of the layer below, so after the swap delta has the shape that layer expects.
      kernels.inputGradient(s.delta.data(), layer.weights.data(), rows, layer.outputs, layer.inputs,
                            s.nextDelta.data());
      std::swap(s.delta, s.nextDelta);
    }
  }
  double meanLoss = totalLoss / static_cast<double>(batch.size());
  double scale = 1.0 / static_cast<double>(batch.size());
  // A clipNorm of 0 or less turns clipping off. The norm is taken over the trainable layers
  // together and for the mean gradient: with 4 examples and a summed norm of 20 it is 20 / 4 = 5,
  // and a clipNorm of 1 turns the scale 0.25 into 0.05, which shortens the step but keeps its
  // direction.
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
  // Averaging, clipping and learning rate in one factor; the subtraction below is done in double
  // and then rounded to float.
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

// Draws the weights evenly between -limit and limit, where limit is sqrt(6 / (inputs + outputs)):
// 4 inputs and 2 outputs give -1 to 1. The same seed gives the same weights with a given standard
// library. A layer index out of range throws from at().
void Network::reinitialize(size_t layer, uint64_t seed) {
  DenseLayer& l = fLayers.at(layer);
  std::mt19937_64 rng(seed);
  float limit = std::sqrt(6.0f / static_cast<float>(l.inputs + l.outputs));
  std::uniform_real_distribution<float> dist(-limit, limit);
  for (float& w : l.weights) w = dist(rng);
  std::fill(l.biases.begin(), l.biases.end(), 0.0f);
}

}  // namespace neurolith
