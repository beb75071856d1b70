#pragma once

#include <filesystem>
#include <optional>

#include "statistics/tallyrunner/Error.h"
#include "statistics/tallyrunner/ObrinRLDEvaluatorDataSource.h"

namespace tallyrunner {

// An evaluator of one recipe model type. Created with a plain constructor for
// one request and run synchronously on the request's queue.
class ObrinRLDEvaluator {
 public:
  virtual ~ObrinRLDEvaluator() = default;
  // The result dictionary (its "ModelDeltas" is an array of layers, each an
  // array of numbers), or nullopt; the error out-parameter (may be null) gets
  // the reason of a failure.
  virtual std::optional<Value> evaluateWithModelURL(const std::filesystem::path& modelURL,
                                                    ObrinRLDEvaluatorDataSource& dataSource,
                                                    std::optional<Error>* error) = 0;
};

}  // namespace tallyrunner
