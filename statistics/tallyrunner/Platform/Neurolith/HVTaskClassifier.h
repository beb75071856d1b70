#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "statistics/tallyrunner/Platform/Neurolith/HVDataPoint.h"
#include "statistics/tallyrunner/Platform/Neurolith/HVModelDef.h"
#include "statistics/tallyrunner/Platform/Neurolith/HVOptimizerDefSGD.h"
#include "statistics/tallyrunner/Platform/PropertyList.h"

namespace neurolith {

// A classification task: the model's last layer gives logits, the loss is
// softmax cross-entropy against the point's "label" (one float holding the
// class index), and the optimizer trains the model's trainable layers.
// fit runs synchronously on the calling thread.
class HVTaskClassifier {
 public:
  // The extractor stands for a feature extractor; this runtime has none and
  // takes the points' "data" as features. With needWeightsInitialization every
  // layer gets fresh seeded weights first.
  HVTaskClassifier(std::shared_ptr<HVModelDef> modelDef, HVOptimizerDefSGD optimizerDef, const void* extractor,
                   bool needWeightsInitialization);

  using Progress = std::function<void(int iteration, const tallyrunner::Value* metrics)>;

  // Trains for a number of epochs over the points in order, in mini-batches of
  // the optimizer's batch size. After each epoch the progress callback gets
  // the epoch number and the metrics {"loss": mean loss of the epoch}.
  // Returns the last epoch's mean loss, or nullopt with the reason when a point
  // is missing, its data does not match the network's input or its label is
  // not a class of the network.
  std::optional<float> fit(HVDataSource& dataSource, int numberOfEpochs, const Progress& progress,
                           std::string* why);

 private:
  std::shared_ptr<HVModelDef> fModelDef;
  HVOptimizerDefSGD fOptimizer;
};

}  // namespace neurolith
