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
  // The features "0", "1", ... "count - 1" holding values[0] ... values[count
  // - 1], without a name string a value: a row of a record. The values are
  // borrowed and must outlive the provider.
  static MDDictionaryFeatureProvider withIndexedValues(const float* values, size_t count) {
    MDDictionaryFeatureProvider provider({});
    provider.fIndexed = values;
    provider.fIndexedCount = count;
    return provider;
  }

  const std::vector<std::pair<std::string, double>>& features() const { return fFeatures; }
  // The indexed values (nullptr for named features).
  const float* indexedValues() const { return fIndexed; }
  size_t indexedCount() const { return fIndexedCount; }

 private:
  std::vector<std::pair<std::string, double>> fFeatures;
  const float* fIndexed = nullptr;
  size_t fIndexedCount = 0;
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
