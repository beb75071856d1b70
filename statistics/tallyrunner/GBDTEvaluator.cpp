/*
 * Scores on-device records with a compiled model and sums the logistic-loss gradients of those
 * scores on each side of candidate tree splits. Control starts in evaluateWithModelURL, which
 * reads flags and data from the data source, and the helpers pass plain vectors along without
 * shared state. Inputs, targets, scores and gradients are parallel arrays, so index r means the
 * same record in each of them. checkQuestions has to pass before the gradient sums run, because
 * those index records by feature number with no check of their own. The summed vector is then
 * translated, weighted and returned with its norms and prediction statistics.
 */
#include "statistics/tallyrunner/GBDTEvaluator.h"

#include <algorithm>
#include <cmath>

#include "platform/log/Log.h"
#include "statistics/tallyrunner/CompiledModelFolder.h"
#include "statistics/tallyrunner/RecordFeatures.h"

namespace tallyrunner {

namespace {

const platform::log::Handle& logHandle() { return platform::log::handle(kLogSubsystem, "GBDTEvaluator"); }

const char* yesNo(bool value) { return value ? "Yes" : "No"; }

// The feature index of a question's step or split key, when it is one.
std::optional<size_t> featureIndex(int64_t value, size_t featureCount) {
  // The sign test comes first because a negative number cast to uint64_t would turn into a huge
  // one. With featureCount 3, the values 0 to 2 pass and -1 and 3 give nullopt.
  if (value < 0 || static_cast<uint64_t>(value) >= featureCount) return std::nullopt;
  return static_cast<size_t>(value);
}

// A function-local static, so decisionPathOf can return a reference that stays valid after the
// call.
const Value& emptyArray() {
  static const Value kEmpty = Value::array();
  return kEmpty;
}

// A missing or non-array path becomes an empty one, which no record can fail, so such a question
// covers all the records, as at the root of a tree. The check and the evaluation both read the
// path through here and so see the same steps.
const Value& decisionPathOf(const Value& question) {
  const Value* path = plist::find(question, "decisionPath");
  return path && path->is_array() ? *path : emptyArray();
}

// The "splits" keys in ascending numeric string order.
std::vector<std::string> sortedSplitKeys(const Value& splits) {
  std::vector<std::string> keys;
  if (!splits.is_object()) return keys;
  for (auto it = splits.begin(); it != splits.end(); ++it) keys.push_back(it.key());
  // Text order would put "10" before "2"; numeric order puts "2" first. The order matters because
  // it fixes the position of each sum in the result vector.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const std::string& a, const std::string& b) { return plist::numericCompare(a, b) < 0; });
  return keys;
}

Value floatArray(const std::vector<float>& values) {
  Value array = Value::array();
  for (float v : values) array.push_back(v);
  return array;
}

}  // namespace

// Worked out in double and narrowed to float only at the end. A value of 0 gives 0.5.
float GBDTEvaluator::sigmoidWithValue(double value) { return static_cast<float>(1.0 / (1.0 + std::exp(-value))); }

// Derivative of the logistic loss with respect to the raw score: the probability minus the label.
// A score of 0 with label 1 gives 0.5 - 1 = -0.5.
float GBDTEvaluator::firstOrderGradientWithPrediction(double prediction, float label) {
  return sigmoidWithValue(prediction) - label;
}

// This is p * (1 - p), since sigmoid(-x) equals 1 - sigmoid(x). It needs no label, and it peaks at
// 0.25 for a score of 0.
float GBDTEvaluator::secondOrderGradientWithPrediction(double prediction) {
  return sigmoidWithValue(prediction) * sigmoidWithValue(-prediction);
}

// The first element is kept as it is, so a running sum restores the input: 3, 5, 9 becomes 3, 2,
// 4. The length does not change, which resultLengthForDataSource relies on; an empty array stays
// empty.
std::vector<float> GBDTEvaluator::differenceArrayWithArray(const std::vector<float>& array) {
  std::vector<float> out;
  out.reserve(array.size());
  for (size_t i = 0; i < array.size(); ++i) out.push_back(i == 0 ? array[0] : array[i] - array[i - 1]);
  return out;
}

// A non-empty label map decides alone: a ground truth it lacks gives -1 and never falls back to
// the built-in rule below. The value -1 marks a record to skip, and a map may also assign it on
// purpose.
Value GBDTEvaluator::convertToTargetWithGroundTruth(int64_t groundTruth, const Value& labelMap) {
  if (labelMap.is_object() && !labelMap.empty()) {
    logHandle().info(
        "LabelMap dictionary defined in recipe. Using labelMap to set target corresponding to groundTruth for each "
        "data sample on device.");
    // Map keys are strings, so ground truth 3 is looked up as "3".
    if (const Value* target = plist::find(labelMap, std::to_string(groundTruth))) return *target;
    logHandle().info(
        "The groundTruth of a data sample was not included as a key in the labelMap. This record has been set to "
        "invalid and will not be trained on.");
    return -1;
  }
  // Built-in rule without a map: 0 and 2 are the negative class, 1 and 3 the positive one, and
  // other values are invalid.
  if (groundTruth == 0 || groundTruth == 2) return 0;
  if (groundTruth == 1 || groundTruth == 3) return 1;
  return -1;
}

std::optional<std::pair<GBDTEvaluator::Vectors, std::vector<Value>>>
GBDTEvaluator::getInputVectorsAndTargetsWithDataSource(ObrinRLDEvaluatorDataSource& dataSource,
                                                       std::optional<Error>* error) {
  Vectors inputs;
  std::vector<Value> targets;
  Value splice = dataSource.inputSplice();
  Value labelMap = dataSource.labelMap();
  for (uint64_t i = 0; i < dataSource.recordCount(); ++i) {
    Value target = convertToTargetWithGroundTruth(dataSource.classificationForRecord(i), labelMap);
    // Tested before the data is fetched, so a record that is skipped anyway cannot fail the
    // evaluation by having no data.
    if (plist::int32Value(target) == -1) {
      logHandle().info(
          "Skipping invalid data point. If no labelMap was provided the name was not in the mapfile, else the "
          "labelMap mapped the groundTruth to -1, denoting an invalid data point.");
      continue;
    }
    DataRef data = dataSource.dataForRecord(i);
    // Unlike an invalid label, missing data for a valid record ends the whole extraction with an
    // error.
    if (!data) {
      setError(error, inputError("Missing data for record " + std::to_string(i)));
      return std::nullopt;
    }
    std::vector<float> input = spliceInclusive(recordFloats(*data), splice);
    // Lengths are compared after the splice. Since each accepted vector is as long as the first,
    // checking a feature index against the first vector is enough for the rest.
    if (!inputs.empty() && input.size() != inputs.front().size()) {
      setError(error, inputError("Records of different lengths"));
      return std::nullopt;
    }
    // Input and target are appended together, and only once nothing can reject the record, which
    // keeps the two arrays aligned when earlier records were skipped.
    inputs.push_back(std::move(input));
    targets.push_back(std::move(target));
  }
  return std::make_pair(std::move(inputs), std::move(targets));
}

std::vector<std::string> GBDTEvaluator::makeKeysWithInputVectors(const Vectors& inputVectors) {
  std::vector<std::string> keys;
  if (inputVectors.empty()) return keys;
  for (size_t i = 0; i < inputVectors.front().size(); ++i) keys.push_back(std::to_string(i));
  return keys;
}

std::optional<std::vector<double>> GBDTEvaluator::computePredictionsFromModelWithInputVectors(
    const Vectors& inputVectors, const inferix::MDModel& model, std::optional<Error>* error) {
  // The features are named "0", "1", ... up to the first vector's length, as
  // makeKeysWithInputVectors names them; the provider names them by index, so
  // a record of millions of values costs no name string and no pair a value.
  const size_t keyCount = inputVectors.empty() ? 0 : inputVectors.front().size();
  std::vector<double> scores;
  scores.reserve(inputVectors.size());
  for (const std::vector<float>& input : inputVectors) {
    // The smaller of the two lengths keeps the provider from being given more values than this
    // vector holds.
    auto features = inferix::MDDictionaryFeatureProvider::withIndexedValues(input.data(), std::min(keyCount, input.size()));
    auto prediction = model.predictionFromFeatures(features, error);
    // One failed prediction discards the scores gathered so far, so a returned array has exactly
    // one score for each input vector.
    if (!prediction) return std::nullopt;
    auto score = prediction->featureValueForName("predictedValue");
    if (!score) {
      setError(error, inputError("Model gave no predictedValue"));
      return std::nullopt;
    }
    scores.push_back(*score);
  }
  return scores;
}

// Pairs score i with target i and stops at the shorter array.
std::vector<float> GBDTEvaluator::computeFirstOrderGradientsWithTargets(const std::vector<Value>& targets,
                                                                        const std::vector<double>& predictions) {
  std::vector<float> g;
  for (size_t i = 0; i < targets.size() && i < predictions.size(); ++i)
    g.push_back(firstOrderGradientWithPrediction(predictions[i], plist::floatValue(targets[i])));
  return g;
}

// The targets only limit the count here; their values play no part in the second derivative.
std::vector<float> GBDTEvaluator::computeSecondOrderGradientsWithTargets(const std::vector<Value>& targets,
                                                                         const std::vector<double>& predictions) {
  std::vector<float> h;
  for (size_t i = 0; i < targets.size() && i < predictions.size(); ++i)
    h.push_back(secondOrderGradientWithPrediction(predictions[i]));
  return h;
}

// Guards the unchecked casts and indexing in findNodeSamplesWithDecisionPath and
// computeSumOfGradientsLeftAndRightOfSplitWithFeature. An index outside the record would otherwise
// read past the end of its vector.
bool GBDTEvaluator::checkQuestions(const Value& questions, size_t featureCount, std::optional<Error>* error) {
  for (const Value& question : questions) {
    for (const Value& step : decisionPathOf(question)) {
      // A step holds feature, threshold and direction in that order. The size is tested before
      // step[0] is read, and further elements are ignored.
      if (!step.is_array() || step.size() < 3 || !featureIndex(plist::int32Value(step[0]), featureCount)) {
        setError(error, inputError("Bad decisionPath step in GBDTQuestions"));
        return false;
      }
    }
    const Value* splits = plist::find(question, "splits");
    // A question without a splits object is accepted, as it adds no values to the result.
    if (!splits || !splits->is_object()) continue;
    for (auto it = splits->begin(); it != splits->end(); ++it) {
      // The key goes through the same conversion as in evaluateResultWithGradients, so the index
      // checked here is the index used there.
      if (!featureIndex(plist::int32Value(Value(it.key())), featureCount) || !it.value().is_array()) {
        setError(error, inputError("Bad split feature in GBDTQuestions"));
        return false;
      }
    }
  }
  return true;
}

// Keeps the records that satisfy all steps of the path, each with its gradient. The step [2, 1.5,
// 1] keeps records whose feature 2 is below 1.5; with a direction other than 1 it keeps those
// above 1.5.
std::pair<GBDTEvaluator::Vectors, std::vector<float>> GBDTEvaluator::findNodeSamplesWithDecisionPath(
    const Value& decisionPath, const Vectors& inputVectors, const std::vector<float>& gradients) {
  Vectors nodeInputs;
  std::vector<float> nodeGradients;
  for (size_t r = 0; r < inputVectors.size() && r < gradients.size(); ++r) {
    bool inNode = true;
    for (const Value& step : decisionPath) {
      size_t feature = static_cast<size_t>(plist::int32Value(step[0]));
      float threshold = plist::floatValue(step[1]);
      int32_t direction = plist::int32Value(step[2]);
      float v = inputVectors[r][feature];
      // Both comparisons are strict, and the negation around them also drops a record whose value
      // is NaN.
      if (!(direction == 1 ? v < threshold : v > threshold)) {
        inNode = false;
        break;
      }
    }
    if (inNode) {
      nodeInputs.push_back(inputVectors[r]);
      nodeGradients.push_back(gradients[r]);
    }
  }
  return {std::move(nodeInputs), std::move(nodeGradients)};
}

std::pair<float, float> GBDTEvaluator::computeSumOfGradientsLeftAndRightOfSplitWithFeature(
    size_t feature, float threshold, const Vectors& inputVectors, const std::vector<float>& gradients) {
  float left = 0, right = 0;
  for (size_t r = 0; r < inputVectors.size() && r < gradients.size(); ++r) {
    float v = inputVectors[r][feature];
    // A value equal to the threshold counts as left. The second test is not redundant: NaN fails
    // both, so its gradient goes to neither side.
    if (v <= threshold) {
      left += gradients[r];
    } else if (v > threshold) {
      right += gradients[r];
    }
  }
  return {left, right};
}

// For each question, appends the left sums of all thresholds, then either all the right sums or
// one closing value. Take feature values 0.5, 1.5, 2.5 with gradients 1, 2, 4 and thresholds 1 and
// 2: the left sums are 1, 3 and the right sums 6, 4. Both sides give 1, 3, 6, 4. One side gives 1,
// 3 and then 4, or 7 with nodeSums.
std::vector<float> GBDTEvaluator::evaluateResultWithGradients(const std::vector<float>& gradients,
                                                              const Value& questions, const Vectors& inputVectors,
                                                              bool bothSides, bool nodeSums, bool perFeature,
                                                              bool perNode) {
  std::vector<float> result;
  for (const Value& question : questions) {
    auto [nodeInputs, nodeGradients] = findNodeSamplesWithDecisionPath(decisionPathOf(question), inputVectors, gradients);
    std::vector<float> lefts, rights;
    // Overwritten at each threshold, so it ends with the sums of the final threshold of the
    // highest feature key. It stays empty when the question has no thresholds, and then no closing
    // value is added.
    std::optional<std::pair<float, float>> last;
    const Value* splits = plist::find(question, "splits");
    for (const std::string& key : sortedSplitKeys(splits ? *splits : Value())) {
      size_t feature = static_cast<size_t>(plist::int32Value(Value(key)));
      std::vector<float> featureLefts, featureRights;
      // The loop runs only for keys taken from this object, so splits is not null here and the key
      // exists.
      for (const Value& t : (*splits)[key]) {
        auto sums = computeSumOfGradientsLeftAndRightOfSplitWithFeature(feature, plist::floatValue(t), nodeInputs,
                                                                        nodeGradients);
        featureLefts.push_back(sums.first);
        if (bothSides) featureRights.push_back(sums.second);
        last = sums;
      }
      // Differences restart at each feature: the first sum of a feature stays absolute. Without
      // bothSides the right array is empty and passes through unchanged.
      if (perFeature) {
        featureLefts = differenceArrayWithArray(featureLefts);
        featureRights = differenceArrayWithArray(featureRights);
      }
      lefts.insert(lefts.end(), featureLefts.begin(), featureLefts.end());
      rights.insert(rights.end(), featureRights.begin(), featureRights.end());
    }
    // Runs over the joined sums of all features, so the first value of a later feature is taken
    // relative to the last value of the feature before. With both flags set it works on values
    // that the per-feature step has already differenced.
    if (perNode) {
      lefts = differenceArrayWithArray(lefts);
      rights = differenceArrayWithArray(rights);
    }
    result.insert(result.end(), lefts.begin(), lefts.end());
    if (bothSides) result.insert(result.end(), rights.begin(), rights.end());
    // Taken from the stored sums, not from the arrays, so the closing value stays absolute even
    // when differences are reported.
    if (!bothSides && last) result.push_back(nodeSums ? last->first + last->second : last->second);
  }
  return result;
}

// Has to mirror the layout of evaluateResultWithGradients; a change there needs the same change
// here. One question with 3 thresholds and both orders gives 2 * (3 + 1) = 8 values, or 2 * 6 = 12
// with both sides. The difference flags are not read because they keep the length.
uint64_t GBDTEvaluator::resultLengthForDataSource(ObrinRLDEvaluatorDataSource& dataSource) {
  const uint64_t orders =
      (dataSource.computeFirstOrderGradients() ? 1 : 0) + (dataSource.computeSecondOrderGradients() ? 1 : 0);
  const bool bothSides = dataSource.reportGradientsBothSidesOfSplit();
  uint64_t perOrder = 0;
  for (const Value& question : dataSource.GBDTQuestions()) {
    const Value* splits = plist::find(question, "splits");
    uint64_t thresholds = 0;
    // As evaluateResultWithGradients walks them: each value of a key's entry.
    if (splits && splits->is_object())
      for (auto it = splits->begin(); it != splits->end(); ++it) thresholds += it.value().size();
    perOrder += bothSides ? 2 * thresholds : thresholds + (thresholds > 0 ? 1 : 0);
  }
  return orders * perOrder;
}

std::vector<float> GBDTEvaluator::translateResultWithTranslateVector(const Value& translateVector,
                                                                     std::vector<float> result) {
  logHandle().info("Size of result vector: %lu", static_cast<unsigned long>(result.size()));
  logHandle().info("Size of translate vector: %lu", static_cast<unsigned long>(translateVector.size()));
  // A vector of another length, such as an empty one against a non-empty result, leaves the result
  // as it was and sets no error.
  if (translateVector.size() != result.size()) {
    logHandle().info("Translate vector is not the same size as result vector. No translating of results applied.");
    return result;
  }
  for (size_t i = 0; i < result.size(); ++i) result[i] = result[i] + plist::floatValue(translateVector[i]);
  return result;
}

// Follows the same length rule as the translation: a mismatch is logged and the result is returned
// unscaled.
std::vector<float> GBDTEvaluator::weightResultWithWeightVector(const Value& weightVector, std::vector<float> result) {
  logHandle().info("Size of result vector: %lu", static_cast<unsigned long>(result.size()));
  logHandle().info("Size of weight vector: %lu", static_cast<unsigned long>(weightVector.size()));
  if (weightVector.size() != result.size()) {
    logHandle().info("Weight vector is not the same size as result vector. No weighting of results is being applied.");
    return result;
  }
  for (size_t i = 0; i < result.size(); ++i) result[i] = result[i] * plist::floatValue(weightVector[i]);
  return result;
}

// Sum of absolute values: 3, -4 gives 7.
float GBDTEvaluator::l1NormWithArray(const std::vector<float>& array) {
  float sum = 0;
  for (float v : array) sum += std::fabs(v);
  return sum;
}

// Square root of the summed squares: 3, -4 gives 5.
float GBDTEvaluator::l2NormWithArray(const std::vector<float>& array) {
  float sum = 0;
  for (float v : array) sum += v * v;
  return std::sqrt(sum);
}

float GBDTEvaluator::sumAbsoluteErrorWithPredictions(const std::vector<double>& predictions,
                                                     const std::vector<Value>& targets) {
  float sum = 0;
  for (size_t i = 0; i < predictions.size() && i < targets.size(); ++i)
    sum += static_cast<float>(std::fabs(predictions[i] - plist::floatValue(targets[i])));
  return sum;
}

int64_t GBDTEvaluator::sumAccuratePredictionsWithPredictions(const std::vector<double>& predictions,
                                                             const std::vector<Value>& targets) {
  int64_t count = 0;
  for (size_t i = 0; i < predictions.size() && i < targets.size(); ++i) {
    int32_t predicted = predictions[i] > 0.5 ? 1 : 0;
    if (predicted == plist::int32Value(targets[i])) ++count;
  }
  return count;
}

// Each path returns a value, never nullopt; a stopped evaluation yields an empty object. An empty
// object does not imply an error, since having both orders off or no valid records is only logged.
std::optional<Value> GBDTEvaluator::evaluateWithModelURL(const std::filesystem::path& modelURL,
                                                         ObrinRLDEvaluatorDataSource& dataSource,
                                                         std::optional<Error>* error) {
  const auto& log = logHandle();
  log.info("Start of GBDT gradient computation");
  bool first = dataSource.computeFirstOrderGradients();
  bool second = dataSource.computeSecondOrderGradients();
  log.info("Computation and reporting of 1st order gradients: %@", yesNo(first));
  log.info("Computation and reporting of 2nd order gradients: %@", yesNo(second));
  // Decided before the model is compiled, so a run with nothing to compute skips that work.
  if (!first && !second) {
    log.error(
        "Not computing or reporting 1st and 2nd order gradients. This is because ComputeFirstOrderGradients and "
        "ComputeSecondOrderGradients in recipe were both set to 0. Set these parameters to 1 if gradients are to be "
        "computed and reported. Exiting without computing result.");
    return Value::object();
  }
  // The layout flags are read once and passed to both gradient passes, so the two parts of the
  // result have the same shape.
  bool bothSides = dataSource.reportGradientsBothSidesOfSplit();
  bool nodeSums = dataSource.reportNodeSumGradients();
  bool perFeature = dataSource.reportPerFeatureResultDifference();
  bool perNode = dataSource.reportPerNodeResultDifference();
  log.info("Reporting gradients on both sides of split: %@", yesNo(bothSides));
  if (nodeSums) {
    log.info("Reporting sum of gradients in each node");
  } else {
    log.info("Reporting right and left gradients for last split evaluated in each node");
  }
  log.info("For each feature, report difference between gradients, rather than absolute values: %@", yesNo(perFeature));
  log.info("For each node, report difference between gradients, rather than absolute values: %@", yesNo(perNode));

  // Without a model there is nothing to score: the evaluation stops with the framework's error.
  auto compiled = inferix::MDModel::compileModelAtURL(modelURL, error);
  if (!compiled) return Value::object();
  // Takes over the folder as soon as it exists, so each later return removes it. The model is
  // declared after it and is therefore destroyed before the folder is deleted.
  CompiledModelFolder compiledFolder(*compiled);
  auto model = inferix::MDModel::modelWithContentsOfURL(*compiled, error);
  if (!model) return Value::object();
  log.info("Compilation of Inferix model complete");

  auto extracted = getInputVectorsAndTargetsWithDataSource(dataSource, error);
  if (!extracted) return Value::object();
  auto& [inputs, targets] = *extracted;
  log.info("Extraction of input vectors and targets from records into arrays complete");
  log.info("Number of records on device = %lu", static_cast<unsigned long>(dataSource.recordCount()));
  log.info("Number of records used for GBDT training = %lu", static_cast<unsigned long>(inputs.size()));
  // Has to come before inputs.front() below, which is undefined on an empty vector.
  if (inputs.empty()) {
    log.error("No valid records for GBDT evaluation");
    return Value::object();
  }
  Value questions = dataSource.GBDTQuestions();
  if (!checkQuestions(questions, inputs.front().size(), error)) return Value::object();

  auto scores = computePredictionsFromModelWithInputVectors(inputs, *model, error);
  if (!scores) return Value::object();
  log.info("Predictions of all input vectors from Inferix model complete");
  if (targets.size() != scores->size()) {
    log.error("Length of targets arrays does not equal length of predictions array");
    return Value::object();
  }

  // First-order values come first and second-order values follow; with only one order enabled, its
  // part stands alone.
  std::vector<float> result;
  if (first) {
    std::vector<float> g = computeFirstOrderGradientsWithTargets(targets, *scores);
    log.info("Computation of 1st order gradients complete");
    std::vector<float> part = evaluateResultWithGradients(g, questions, inputs, bothSides, nodeSums, perFeature, perNode);
    result.insert(result.end(), part.begin(), part.end());
    log.info(
        "Evaluation of results aggregating 1st order gradients left and right of splits for GBDT questions from "
        "recipe complete");
  }
  if (second) {
    std::vector<float> h = computeSecondOrderGradientsWithTargets(targets, *scores);
    log.info("Computation of 2nd order gradients complete");
    std::vector<float> part = evaluateResultWithGradients(h, questions, inputs, bothSides, nodeSums, perFeature, perNode);
    result.insert(result.end(), part.begin(), part.end());
    log.info(
        "Evaluation of results aggregating 2nd order gradients left and right of splits for GBDT questions from "
        "recipe complete");
  }
  // Translation has to precede weighting because the two do not commute. A value of 2 with
  // translation 1 and weight 0.5 gives (2 + 1) * 0.5 = 1.5; the other order would give 2.
  result = translateResultWithTranslateVector(dataSource.translateVector(), std::move(result));
  log.info("Element-wise translation of result vector with translate vector complete");
  result = weightResultWithWeightVector(dataSource.weightVector(), std::move(result));
  log.info("Element-wise multiplication of result vector with weight vector complete");

  // The norms describe the vector after translation and weighting, while the two prediction
  // statistics come from scores and targets and are untouched by those steps. The record count
  // leaves out skipped records.
  return Value{{"ModelDeltas", Value::array({floatArray(result)})},
               {"L1Norm", l1NormWithArray(result)},
               {"L2Norm", l2NormWithArray(result)},
               {"SumAbsolutePredictionError", sumAbsoluteErrorWithPredictions(*scores, targets)},
               {"SumAccuratePredictions", sumAccuratePredictionsWithPredictions(*scores, targets)},
               {"NumberTrainingRecords", inputs.size()}};
}

}  // namespace tallyrunner
