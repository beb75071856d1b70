#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "statistics/tallyrunner/Platform/Error.h"
#include "statistics/tallyrunner/Platform/PropertyList.h"

namespace inferix {

// Named numeric input features for a model prediction. Immutable after creation.
class MDDictionaryFeatureProvider {
 public:
  // From a dictionary of feature name to number; nullopt with an error when a
  // value is not a number.
  static std::optional<MDDictionaryFeatureProvider> initWithDictionary(const tallyrunner::Value& dictionary,
                                                                       std::optional<tallyrunner::Error>* error);
  explicit MDDictionaryFeatureProvider(std::vector<std::pair<std::string, double>> features)
      : fFeatures(std::move(features)) {}

  const std::vector<std::pair<std::string, double>>& features() const { return fFeatures; }

 private:
  std::vector<std::pair<std::string, double>> fFeatures;
};

// The output features of one prediction.
class MDPrediction {
 public:
  explicit MDPrediction(std::vector<std::pair<std::string, double>> outputs) : fOutputs(std::move(outputs)) {}
  // The named output, or nullopt.
  std::optional<double> featureValueForName(const std::string& name) const {
    for (const auto& [n, v] : fOutputs) {
      if (n == name) return v;
    }
    return std::nullopt;
  }

 private:
  std::vector<std::pair<std::string, double>> fOutputs;
};

}  // namespace inferix
