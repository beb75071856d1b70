#include "statistics/tallyrunner/Platform/Acoustic/QGRNnetUtil.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/log/Log.h"
#include "statistics/tallyrunner/Platform/Neurolith/Network.h"

namespace acoustic {

using tallyrunner::Value;

namespace {

const platform::log::Handle& logHandle() { return platform::log::handle("com.orvane.acoustic", "NnetUtil"); }

bool readVector(const Value& array, size_t expected, std::vector<float>& out) {
  if (!array.is_array() || array.size() != expected) return false;
  out.clear();
  for (const Value& v : array) {
    if (!v.is_number()) return false;
    out.push_back(static_cast<float>(v.get<double>()));
  }
  return true;
}

bool parseComponents(const std::string& text, size_t count, std::vector<bool>& frozen) {
  std::string spaced = text;
  std::replace(spaced.begin(), spaced.end(), ',', ' ');
  std::istringstream in(spaced);
  std::string token;
  while (in >> token) {
    size_t index = 0;
    for (char c : token) {
      if (c < '0' || c > '9') return false;
      index = index * 10 + static_cast<size_t>(c - '0');
      if (index >= count) return false;
    }
    frozen[index] = true;
  }
  return true;
}

}  // namespace

std::vector<QGRLayerUpdate> QGRNnetUtil::doBackPropWithNnetModelFile(
    const std::string& modelFile, const Value& features, const Value& targets, float learningRate,
    const std::string& freezeComponents, int32_t numLocalIterations, float gradNormFactor,
    const std::string& gradNormType, float batchSize, const std::string& objectiveFunction,
    Value* outTrainingLosses, Value* outModelLayersUpdated, std::string* outFailureReason) {
  if (outTrainingLosses) *outTrainingLosses = Value::array();
  if (outModelLayersUpdated) *outModelLayersUpdated = Value::array();
  if (outFailureReason) outFailureReason->clear();
  auto fail = [outFailureReason](const char* reason) {
    logHandle().error("Backpropagation failed: %{public}s", reason);
    if (outFailureReason) *outFailureReason = reason;
    return std::vector<QGRLayerUpdate>{};
  };
  std::string why;
  auto network = neurolith::Network::load(modelFile, &why);
  if (!network) return fail(why.c_str());
  neurolith::Objective objective;
  if (objectiveFunction == "xent") {
    objective = neurolith::Objective::SoftmaxCrossEntropy;
  } else if (objectiveFunction == "mse") {
    objective = neurolith::Objective::SquaredError;
  } else {
    return fail("unknown objective function");
  }
  float clipNorm = 0;
  if (gradNormType == "L2Norm") {
    clipNorm = gradNormFactor;
  } else if (gradNormType != "NoGradNorm") {
    return fail("unknown gradient norm type");
  }
  if (!features.is_array() || !targets.is_array() || features.size() != targets.size())
    return fail("features and targets differ in number");
  std::vector<neurolith::Example> examples(features.size());
  for (size_t i = 0; i < examples.size(); ++i) {
    if (!readVector(features[i], network->inputSize(), examples[i].input))
      return fail("feature vector does not match the network input");
    if (!targets[i].is_array() || targets[i].size() != 1 ||
        !readVector(targets[i][0], network->outputSize(), examples[i].target))
      return fail("target vector does not match the network output");
  }
  size_t layerCount = network->layers().size();
  std::vector<bool> frozen(layerCount, false);
  if (!parseComponents(freezeComponents, layerCount, frozen)) return fail("bad frozen component list");
  std::vector<bool> trainable(layerCount);
  for (size_t l = 0; l < layerCount; ++l) trainable[l] = !frozen[l];

  const std::vector<neurolith::DenseLayer> before = network->layers();
  size_t batch = std::isfinite(batchSize) && batchSize >= 1 ? static_cast<size_t>(batchSize) : 1;
  Value losses = Value::array();
  // Without examples no epoch changes anything: no epoch is run.
  for (int32_t epoch = 0; !examples.empty() && epoch < numLocalIterations; ++epoch) {
    double sum = 0;
    for (size_t start = 0; start < examples.size(); start += batch) {
      std::vector<const neurolith::Example*> items;
      for (size_t k = start; k < std::min(examples.size(), start + batch); ++k) items.push_back(&examples[k]);
      sum += network->sgdStep(items, objective, learningRate, trainable, clipNorm) * static_cast<double>(items.size());
    }
    losses.push_back(examples.empty() ? 0.0 : sum / static_cast<double>(examples.size()));
  }

  std::vector<QGRLayerUpdate> updates;
  Value updated = Value::array();
  for (size_t l = 0; l < layerCount; ++l) {
    if (!trainable[l]) continue;
    const neurolith::DenseLayer& now = network->layers()[l];
    Value numbers = Value::array();
    for (size_t k = 0; k < now.weights.size(); ++k) numbers.push_back(now.weights[k] - before[l].weights[k]);
    for (size_t k = 0; k < now.biases.size(); ++k) numbers.push_back(now.biases[k] - before[l].biases[k]);
    updates.emplace_back(std::move(numbers));
    updated.push_back(l);
  }
  if (outTrainingLosses) *outTrainingLosses = std::move(losses);
  if (outModelLayersUpdated) *outModelLayersUpdated = std::move(updated);
  return updates;
}

}  // namespace acoustic
