#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "statistics/tallyrunner/Platform/Error.h"
#include "statistics/tallyrunner/Platform/Inferix/MDDictionaryFeatureProvider.h"
#include "statistics/tallyrunner/Platform/Inferix/TreeEnsemble.h"

// The model framework ("Inferix"). A source model is a JSON file: a tree
// ensemble as the xgboost library writes it, or a network description of the
// neural-network runtime ({"format": "neurolith.net", ...}). Compiling checks
// it and writes a compiled model folder in the temporary directory holding
// "model.trees" (node arrays) or "model.neurolith.net" (the validated network);
// the caller owns the folder and removes it when done.
//
// Errors are in the domain "com.orvane.inferix" (code 1: unreadable, 2: not a
// valid model, 3: prediction failed). A loaded model is immutable and may be
// used from any thread.
namespace inferix {

inline constexpr const char* kErrorDomain = "com.orvane.inferix";

class MDModel {
 public:
  static std::optional<std::filesystem::path> compileModelAtURL(const std::filesystem::path& url,
                                                                std::optional<tallyrunner::Error>* error);
  // Loads a compiled tree model folder.
  static std::shared_ptr<MDModel> modelWithContentsOfURL(const std::filesystem::path& compiledURL,
                                                         std::optional<tallyrunner::Error>* error);

  explicit MDModel(TreeEnsemble ensemble);

  // The output feature "predictedValue" is the raw margin. Input features are
  // matched to the model's by name; absent ones are missing values. Refuses a
  // prediction with no known input feature.
  std::optional<MDPrediction> predictionFromFeatures(const MDDictionaryFeatureProvider& features,
                                                     std::optional<tallyrunner::Error>* error) const;

  const TreeEnsemble& ensemble() const { return fEnsemble; }

 private:
  TreeEnsemble fEnsemble;
};

}  // namespace inferix
