#pragma once

#include "statistics/tallyrunner/ObrinRLDEvaluator.h"

namespace tallyrunner {

// Speech-model backpropagation ("Backprop"): hands the records to the
// acoustic-model utility, which trains the attached network model file and
// returns per-layer deltas. Runs synchronously on the calling request's queue.
class ObrinRLDKaldiEvaluator : public ObrinRLDEvaluator {
 public:
  // The result dictionary with "trainingLosses", "UpdatedModelIndices" and
  // "ModelDeltas"; a failure inside the utility shows only as empty outputs.
  // nullopt with an error of code 0 when a record's class has no learning rate
  // or target vector.
  std::optional<Value> evaluateWithModelURL(const std::filesystem::path& modelURL,
                                            ObrinRLDEvaluatorDataSource& dataSource,
                                            std::optional<Error>* error) override;
};

}  // namespace tallyrunner
