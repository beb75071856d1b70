#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "statistics/tallyrunner/Error.h"
#include "statistics/tallyrunner/Platform/PropertyList.h"

namespace tallyrunner {

// What every evaluator reads of one request: the recipe's parameters, the
// records and their classes. An implementation is used by one request on its
// connection's queue.
class ObrinRLDEvaluatorDataSource {
 public:
  virtual ~ObrinRLDEvaluatorDataSource() = default;

  virtual Value labelMap() const = 0;                  // dictionary
  virtual std::vector<std::string> layersToTrain() const = 0;
  virtual Value inputSplice() const = 0;               // array of numbers
  virtual Value classLearningRates() const = 0;        // array of numbers
  virtual int32_t numLocalIterations() const = 0;
  virtual float learningRate() const = 0;
  virtual float learningRateDecay() const = 0;
  virtual float gradNormFactor() const = 0;
  virtual int32_t batchSize() const = 0;
  virtual float l2NormBound() const = 0;
  virtual std::string gradNormType() const = 0;
  virtual std::string objectiveFunction() const = 0;
  virtual std::string freezeComponents() const = 0;
  virtual int32_t classThreshold() const = 0;
  virtual Value GBDTQuestions() const = 0;             // array of dictionaries
  virtual bool computeFirstOrderGradients() const = 0;
  virtual bool computeSecondOrderGradients() const = 0;
  virtual bool reportGradientsBothSidesOfSplit() const = 0;
  virtual bool reportNodeSumGradients() const = 0;
  virtual bool reportPerFeatureResultDifference() const = 0;
  virtual bool reportPerNodeResultDifference() const = 0;
  virtual Value weightVector() const = 0;              // array of numbers
  virtual Value translateVector() const = 0;           // array of numbers

  // Number of record infos; every index below it has data.
  virtual uint64_t recordCount() const = 0;
  // The record's data blob, or nullptr for an index beyond the records.
  virtual DataRef dataForRecord(uint64_t index) const = 0;
  // The record's class, 0 to 5.
  virtual int64_t classificationForRecord(uint64_t index) = 0;
  // The target vector of a class after the label map's merges and drops: an
  // array of numbers. nullopt with the error for a class outside 0 to 5 or a
  // label map whose indices are not slots 0 to 5.
  virtual std::optional<Value> vectorForClassification(int64_t classification, const Value& labelMap,
                                                       std::optional<Error>* error) const = 0;
};

}  // namespace tallyrunner
