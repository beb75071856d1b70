#pragma once

#include <string>
#include <utility>
#include <vector>

#include "statistics/tallyrunner/ObrinRLDEvaluator.h"
#include "statistics/tallyrunner/Platform/Inferix/MDModel.h"

namespace tallyrunner {

// Gradient-boosted-tree statistics ("GBDT"): scores the valid records with
// the attached tree model, derives logistic-loss gradients and sums them on
// either side of the recipe's candidate splits. Every failure returns an
// empty dictionary; model and input errors also fill the error out-parameter.
// Runs synchronously on the calling request's queue.
class GBDTEvaluator : public ObrinRLDEvaluator {
 public:
  std::optional<Value> evaluateWithModelURL(const std::filesystem::path& modelURL,
                                            ObrinRLDEvaluatorDataSource& dataSource,
                                            std::optional<Error>* error) override;

  using Vectors = std::vector<std::vector<float>>;

  // The valid records' input vectors and targets (records whose target reads
  // as -1 are skipped). Refuses records whose input vectors differ in length.
  std::optional<std::pair<Vectors, std::vector<Value>>> getInputVectorsAndTargetsWithDataSource(
      ObrinRLDEvaluatorDataSource& dataSource, std::optional<Error>* error);
  Value convertToTargetWithGroundTruth(int64_t groundTruth, const Value& labelMap);
  static std::vector<std::string> makeKeysWithInputVectors(const Vectors& inputVectors);
  std::optional<std::vector<double>> computePredictionsFromModelWithInputVectors(const Vectors& inputVectors,
                                                                                  const inferix::MDModel& model,
                                                                                  std::optional<Error>* error);
  static float sigmoidWithValue(double value);
  static float firstOrderGradientWithPrediction(double prediction, float label);
  static float secondOrderGradientWithPrediction(double prediction);
  static std::vector<float> computeFirstOrderGradientsWithTargets(const std::vector<Value>& targets,
                                                                  const std::vector<double>& predictions);
  static std::vector<float> computeSecondOrderGradientsWithTargets(const std::vector<Value>& targets,
                                                                   const std::vector<double>& predictions);
  // The records of a question's node with their gradients. The path must
  // have been checked (checkQuestions).
  static std::pair<Vectors, std::vector<float>> findNodeSamplesWithDecisionPath(const Value& decisionPath,
                                                                                 const Vectors& inputVectors,
                                                                                 const std::vector<float>& gradients);
  // (left, right): sums of the gradients with value at the feature <= / > the threshold.
  static std::pair<float, float> computeSumOfGradientsLeftAndRightOfSplitWithFeature(
      size_t feature, float threshold, const Vectors& inputVectors, const std::vector<float>& gradients);
  static std::vector<float> evaluateResultWithGradients(const std::vector<float>& gradients, const Value& questions,
                                                        const Vectors& inputVectors,
                                                        bool reportGradientsBothSidesOfSplit,
                                                        bool reportNodeSumGradients,
                                                        bool reportPerFeatureResultDifference,
                                                        bool reportPerNodeResultDifference);
  static std::vector<float> differenceArrayWithArray(const std::vector<float>& array);
  std::vector<float> translateResultWithTranslateVector(const Value& translateVector, std::vector<float> result);
  std::vector<float> weightResultWithWeightVector(const Value& weightVector, std::vector<float> result);
  static float l1NormWithArray(const std::vector<float>& array);
  static float l2NormWithArray(const std::vector<float>& array);
  static float sumAbsoluteErrorWithPredictions(const std::vector<double>& predictions,
                                               const std::vector<Value>& targets);
  static int64_t sumAccuratePredictionsWithPredictions(const std::vector<double>& predictions,
                                                       const std::vector<Value>& targets);

  // The length of the result vector the data source's questions and flags
  // give, as evaluateResultWithGradients builds it, without scoring anything.
  static uint64_t resultLengthForDataSource(ObrinRLDEvaluatorDataSource& dataSource);

  // Refuses questions whose decision paths or splits are malformed or name a
  // feature at or beyond the input vectors' length.
  static bool checkQuestions(const Value& questions, size_t featureCount, std::optional<Error>* error);
};

}  // namespace tallyrunner
