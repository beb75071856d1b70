#include "statistics/tallyrunner/ObrinRLDNeurolithEvaluator.h"

#include <map>

#include "platform/log/Log.h"
#include "statistics/tallyrunner/CompiledModelFolder.h"
#include "statistics/tallyrunner/ObrinRLDEvaluationDataSourceNeurolithWrapper.h"
#include "statistics/tallyrunner/Platform/Inferix/MDModel.h"
#include "statistics/tallyrunner/Platform/Neurolith/HVTaskClassifier.h"
#include "statistics/tallyrunner/RequestLimits.h"

namespace tallyrunner {

namespace {

const platform::log::Handle& logHandle() { return platform::log::handle(kLogSubsystem, "NeurolithEvaluator"); }

}  // namespace

std::optional<Value> ObrinRLDNeurolithEvaluator::evaluateWithModelURL(const std::filesystem::path& modelURL,
                                                                      ObrinRLDEvaluatorDataSource& dataSource,
                                                                      std::optional<Error>* error) {
  const auto& log = logHandle();
  std::string freeze = dataSource.freezeComponents();
  std::string normType = dataSource.gradNormType();
  std::string objective = dataSource.objectiveFunction();
  log.info(
      "Evaluation using Neurolith with learning rate %f, freezing components %{public}s , gradient normtype "
      "%{public}s , gradient norm factor %f , batch size %d , objective function %{public}s",
      static_cast<double>(dataSource.learningRate()), freeze.c_str(), normType.c_str(),
      static_cast<double>(dataSource.gradNormFactor()), dataSource.batchSize(), objective.c_str());

  if (auto problem = trainingLimitProblem(dataSource.recordCount(), dataSource.numLocalIterations())) {
    log.error("Refused training: %{public}s", problem->c_str());
    setError(error, inputError(*problem));
    return std::nullopt;
  }

  auto compiled = inferix::MDModel::compileModelAtURL(modelURL, error);
  if (!compiled) {
    log.error("Failed to compile neurolith model");
    return std::nullopt;
  }
  CompiledModelFolder compiledFolder(*compiled);

  log.info("Setup neurolith network");
  std::string why;
  auto modelDef = neurolith::HVModelDef::initWithNetwork(*compiled / "model.neurolith.net", &why);
  if (!modelDef) {
    setError(error, inputError("Compiled model is not a network: " + why));
    return std::nullopt;
  }
  std::vector<std::string> layers = dataSource.layersToTrain();
  if (!layers.empty() && !modelDef->configureLayersToTrain(layers, false, &why)) {
    setError(error, inputError("Unknown layer in TrainLayers"));
    return std::nullopt;
  }

  log.info("Create optimizer");
  neurolith::HVOptimizerDefSGD optimizer;
  // The runtime trains in batches of 32 whatever the recipe's "BatchSize".
  optimizer.setBatch_size(32);
  optimizer.setLr(dataSource.learningRate());
  optimizer.setLr_decay_epoch(dataSource.learningRateDecay());

  log.info("Create classifier task");
  neurolith::HVTaskClassifier task(modelDef, optimizer, nullptr, false);

  std::string names;
  for (const std::string& name : layers) names += (names.empty() ? "" : ", ") + name;
  log.info("Layers to train: %{public}s", names.c_str());
  std::map<std::string, std::pair<neurolith::HVTensor, neurolith::HVTensor>> snapshots;
  for (const std::string& name : layers)
    snapshots[name] = {*modelDef->weightsForLayer(name), *modelDef->biasesForLayer(name)};

  ObrinRLDEvaluationDataSourceNeurolithWrapper wrapper(dataSource);
  log.info("Start training neurolith network");
  Value lastMetrics = Value::object();
  std::optional<int> lastIteration;
  // One line for the whole fit, with the last epoch's metrics: a line per
  // epoch would let a recipe size the log.
  auto loss = task.fit(
      wrapper, dataSource.numLocalIterations(),
      [&](int iteration, const Value* metrics) {
        lastIteration = iteration;
        if (metrics) lastMetrics = *metrics;
      },
      &why);
  if (lastIteration) {
    std::string text = lastMetrics.dump();
    log.info("fit: iter=%d metrics=%{public}s", *lastIteration, text.c_str());
  }
  if (!loss) {
    setError(error, wrapper.lastError() ? *wrapper.lastError() : inputError("Training refused the records: " + why));
    return std::nullopt;
  }

  Value deltas = Value::array();
  Value updated = Value::array();
  for (const std::string& name : layers) {
    neurolith::HVTensor weights = *modelDef->weightsForLayer(name);
    neurolith::HVTensor biases = *modelDef->biasesForLayer(name);
    const auto& [oldWeights, oldBiases] = snapshots[name];
    Value layer = Value::array();
    for (size_t k = 0; k < weights.data.size(); ++k) layer.push_back(weights.data[k] - oldWeights.data[k]);
    for (size_t k = 0; k < biases.data.size(); ++k) layer.push_back(biases.data[k] - oldBiases.data[k]);
    deltas.push_back(std::move(layer));
    updated.push_back(name);
  }
  log.info("Finished training neurolith network");
  return Value{{"TrainingLoss", *loss},
               {"UpdatedModelIndices", std::move(updated)},
               {"ModelDeltas", std::move(deltas)},
               {"TrainingLosses", std::move(lastMetrics)}};
}

}  // namespace tallyrunner
