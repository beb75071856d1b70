#include "statistics/tallyrunner/ObrinRLDKaldiEvaluator.h"

#include "platform/log/Log.h"
#include "statistics/tallyrunner/Platform/Acoustic/QGRNnetUtil.h"
#include "statistics/tallyrunner/RecordFeatures.h"
#include "statistics/tallyrunner/RequestLimits.h"

namespace tallyrunner {

namespace {

const platform::log::Handle& logHandle() { return platform::log::handle(kLogSubsystem, "KaldiEvaluator"); }

}  // namespace

std::optional<Value> ObrinRLDKaldiEvaluator::evaluateWithModelURL(const std::filesystem::path& modelURL,
                                                                  ObrinRLDEvaluatorDataSource& dataSource,
                                                                  std::optional<Error>* error) {
  const auto& log = logHandle();
  if (error) error->reset();
  std::string freeze = dataSource.freezeComponents();
  std::string normType = dataSource.gradNormType();
  std::string objective = dataSource.objectiveFunction();
  log.info(
      "Evaluation using backpropagation with learning rate %f, freezing components %{public}s , gradient normtype "
      "%{public}s , gradient norm factor %f , batch size %d , objective function %{public}s",
      static_cast<double>(dataSource.learningRate()), freeze.c_str(), normType.c_str(),
      static_cast<double>(dataSource.gradNormFactor()), dataSource.batchSize(), objective.c_str());

  if (auto problem = trainingLimitProblem(dataSource.recordCount(), dataSource.numLocalIterations())) {
    log.error("Refused training: %{public}s", problem->c_str());
    setError(error, inputError(*problem));
    return std::nullopt;
  }

  float rate = dataSource.learningRate();
  Value classRates = dataSource.classLearningRates();
  Value splice = dataSource.inputSplice();
  Value labelMap = dataSource.labelMap();
  Value features = Value::array();
  Value targets = Value::array();
  for (uint64_t i = 0; i < dataSource.recordCount(); ++i) {
    DataRef data = dataSource.dataForRecord(i);
    int64_t classification = dataSource.classificationForRecord(i);
    if (!data) {
      setError(error, inputError("Missing data for record " + std::to_string(i)));
      return std::nullopt;
    }
    if (i == 0 && !classRates.empty()) {
      if (classification < 0 || static_cast<uint64_t>(classification) >= classRates.size()) {
        setError(error, inputError("No ClassLearningRates entry for class " + std::to_string(classification)));
        return std::nullopt;
      }
      rate = plist::floatValue(classRates[classification]);
    }
    Value frame = Value::array();
    for (float v : spliceInclusive(recordFloats(*data), splice)) frame.push_back(v);
    auto target = dataSource.vectorForClassification(classification, labelMap, error);
    if (!target) return std::nullopt;
    features.push_back(std::move(frame));
    targets.push_back(Value::array({std::move(*target)}));
  }
  std::string modelPath = modelURL.string();
  log.info("Do backPropWithNnetModelFile = %@ on %lu inputs with %lu targets", modelPath.c_str(),
           static_cast<unsigned long>(features.size()), static_cast<unsigned long>(targets.size()));

  Value losses = Value::array();
  Value updated = Value::array();
  std::string failure;
  auto layers = acoustic::QGRNnetUtil::doBackPropWithNnetModelFile(
      modelPath, features, targets, rate, freeze, dataSource.numLocalIterations(), dataSource.gradNormFactor(),
      normType, static_cast<float>(dataSource.batchSize()), objective, &losses, &updated, &failure);
  // The outputs stay empty; the host learns why the model could not be
  // trained, not only that nothing was left to privatize.
  if (!failure.empty()) setError(error, inputError("Backpropagation failed: " + failure));
  double lastLoss = losses.empty() ? 0.0 : plist::floatValue(losses.back());
  log.info("Loss with current model = %f", lastLoss);

  Value deltas = Value::array();
  for (const acoustic::QGRLayerUpdate& layer : layers) deltas.push_back(layer.numberArray());
  return Value{{"trainingLosses", losses.is_array() ? losses : Value::array()},
               {"UpdatedModelIndices", updated.is_array() ? updated : Value::array()},
               {"ModelDeltas", std::move(deltas)}};
}

}  // namespace tallyrunner
