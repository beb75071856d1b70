#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "statistics/tallyrunner/Platform/PropertyList.h"

// The acoustic-recognition utility: backpropagation on a speech network model
// file (the neural-network runtime's network file format). Components are the
// network's layers, numbered from 0.
namespace acoustic {

// The change of one updated component: its weight deltas followed by its bias
// deltas (new minus old).
class QGRLayerUpdate {
 public:
  explicit QGRLayerUpdate(tallyrunner::Value numbers) : fNumbers(std::move(numbers)) {}
  const tallyrunner::Value& numberArray() const { return fNumbers; }

 private:
  tallyrunner::Value fNumbers;
};

class QGRNnetUtil {
 public:
  // Trains the model file's network on the frames, without changing the file.
  //  features: array of feature arrays, one frame each, of the network's input size.
  //  targets: parallel array; each entry an array holding one target vector of
  //    the network's output size.
  //  freezeComponents: component numbers separated by commas or spaces.
  //  numLocalIterations epochs over the frames in order, in mini-batches of
  //  ⌊batchSize⌋ (at least 1). gradNormType "NoGradNorm", or "L2Norm" to scale
  //  each step's gradient down to an L2 norm of gradNormFactor (when > 0).
  //  objectiveFunction "xent" (softmax cross-entropy) or "mse".
  // Returns one update per component not frozen, in component order; sets
  // outTrainingLosses to the mean loss of each epoch and outModelLayersUpdated
  // to the numbers of the updated components. On any failure (unreadable
  // model, sizes that do not match, unknown option) it logs the reason, gives
  // it in outFailureReason (when given) and returns nothing, leaving both
  // outputs empty arrays.
  static std::vector<QGRLayerUpdate> doBackPropWithNnetModelFile(
      const std::string& modelFile, const tallyrunner::Value& features, const tallyrunner::Value& targets,
      float learningRate, const std::string& freezeComponents, int32_t numLocalIterations, float gradNormFactor,
      const std::string& gradNormType, float batchSize, const std::string& objectiveFunction,
      tallyrunner::Value* outTrainingLosses, tallyrunner::Value* outModelLayersUpdated,
      std::string* outFailureReason = nullptr);
};

}  // namespace acoustic
