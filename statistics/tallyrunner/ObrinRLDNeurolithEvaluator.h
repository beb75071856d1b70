#pragma once

#include <filesystem>
#include <optional>

#include "statistics/tallyrunner/ObrinRLDEvaluator.h"

namespace tallyrunner {

// Training on the in-house network runtime ("Neurolith"): compiles the
// attached model, trains the compiled network on the records and reports, per
// trained layer, how its weights and biases moved. Runs synchronously on the
// calling request's queue; training blocks it until it ends.
class ObrinRLDNeurolithEvaluator : public ObrinRLDEvaluator {
 public:
  // The result dictionary, or nullopt with the error when the model does not
  // compile, a layer to train is unknown or training refuses a record.
  std::optional<Value> evaluateWithModelURL(const std::filesystem::path& modelURL,
                                            ObrinRLDEvaluatorDataSource& dataSource,
                                            std::optional<Error>* error) override;

  // Kept for the caller; evaluation does not use it.
  const std::optional<std::filesystem::path>& modelURL() const { return fModelURL; }
  void setModelURL(std::optional<std::filesystem::path> url) { fModelURL = std::move(url); }

 private:
  std::optional<std::filesystem::path> fModelURL;
};

}  // namespace tallyrunner
