/*
 * Trains a classifier by turning labelled data points into one-hot examples and feeding them to
 * the network's SGD step in mini-batches. The points are read, checked and copied before the first
 * step, so a bad point ends fit with the weights untouched. The network belongs to the shared
 * model definition, so its other holders see the trained weights there.
 */
#include "statistics/tallyrunner/Platform/Neurolith/HVTaskClassifier.h"

#include <algorithm>
#include <cmath>

namespace neurolith {

HVTaskClassifier::HVTaskClassifier(std::shared_ptr<HVModelDef> modelDef, HVOptimizerDefSGD optimizerDef,
                                   const void* /*extractor*/, bool needWeightsInitialization)
    : fModelDef(std::move(modelDef)), fOptimizer(optimizerDef) {
  if (needWeightsInitialization) {
    for (size_t l = 0; l < fModelDef->network().layers().size(); ++l) fModelDef->network().reinitialize(l, 0x5eed + l);
  }
}

std::optional<float> HVTaskClassifier::fit(HVDataSource& dataSource, int numberOfEpochs, const Progress& progress,
                                           std::string* why) {
  auto fail = [&](const char* reason) -> std::optional<float> {
    if (why) *why = reason;
    return std::nullopt;
  };
  Network& net = fModelDef->network();
  int32_t count = dataSource.numberOfDataPoints();
  std::vector<Example> examples;
  examples.reserve(count > 0 ? count : 0);
  for (int32_t i = 0; i < count; ++i) {
    auto point = dataSource.dataPointAtIndex(i);
    if (!point) return fail("missing data point");
    const HVDataPoint::Buffer* data = point->dataForKey("data");
    const HVDataPoint::Buffer* label = point->dataForKey("label");
    if (!data || !label || label->size != 1) return fail("data point without data or label");
    if (data->size != net.inputSize()) return fail("data point size does not match the network input");
    float l = label->values.get()[0];
    // Written as !(l >= 0) so that NaN is refused too. With 3 classes 0, 1 and 2 pass, while -1,
    // 1.5 and 3 do not.
    if (!(l >= 0) || l >= static_cast<float>(net.outputSize()) || l != std::floor(l))
      return fail("label is not a class of the network");
    Example e;
    e.input.assign(data->values.get(), data->values.get() + data->size);
    e.target.assign(net.outputSize(), 0.0f);
    e.target[static_cast<size_t>(l)] = 1.0f;
    examples.push_back(std::move(e));
  }
  // A batch size below 1 counts as 1.
  size_t batchSize = static_cast<size_t>(std::max(1, fOptimizer.batch_size()));
  double lr = fOptimizer.lr();
  float lastLoss = 0;
  std::vector<const Example*> batch;
  batch.reserve(std::min(batchSize, examples.size()));
  // Without examples no epoch changes anything: there is nothing to run.
  if (examples.empty()) return lastLoss;
  for (int epoch = 0; epoch < numberOfEpochs; ++epoch) {
    double sum = 0;
    for (size_t start = 0; start < examples.size(); start += batchSize) {
      batch.clear();
      for (size_t k = start; k < std::min(examples.size(), start + batchSize); ++k) batch.push_back(&examples[k]);
      // sgdStep returns a batch's mean, so it is weighted by the batch's size: 5 examples in
      // batches of 2 run as 2, 2 and 1, and the short one counts for a fifth.
      sum += net.sgdStep(batch, Objective::SoftmaxCrossEntropy, static_cast<float>(lr), fModelDef->trainable()) *
             static_cast<double>(batch.size());
    }
    lastLoss = examples.empty() ? 0.0f : static_cast<float>(sum / static_cast<double>(examples.size()));
    tallyrunner::Value metrics = {{"loss", lastLoss}};
    if (progress) progress(epoch, &metrics);
    // An lr of 0.1 with a decay of 0.5 gives 0.1, 0.05, 0.025.
    lr *= fOptimizer.lr_decay_epoch();
  }
  return lastLoss;
}

}  // namespace neurolith
