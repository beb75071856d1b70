#pragma once

#include <optional>

#include "statistics/tallyrunner/Error.h"
#include "statistics/tallyrunner/ObrinRLDEvaluatorDataSource.h"
#include "statistics/tallyrunner/Platform/Neurolith/HVDataPoint.h"

namespace tallyrunner {

// Presents the evaluator data source to the network runtime as training
// points: "data" = the record's values s0 to s1 - 1, "label" = the index of the
// class's first hot target slot. Lives until training ends; used on the
// training (request) thread only.
class ObrinRLDEvaluationDataSourceNeurolithWrapper : public neurolith::HVDataSource {
 public:
  // The data source must outlive the wrapper.
  explicit ObrinRLDEvaluationDataSourceNeurolithWrapper(ObrinRLDEvaluatorDataSource& dataSource)
      : fDataSource(&dataSource) {}

  int32_t numberOfDataPoints() override;
  // nullptr when the record has no data or its class no target vector; the
  // reason is kept in lastError().
  std::shared_ptr<neurolith::HVDataPoint> dataPointAtIndex(int32_t index) override;

  ObrinRLDEvaluatorDataSource& dataSource() const { return *fDataSource; }
  const std::optional<Error>& lastError() const { return fLastError; }

 private:
  ObrinRLDEvaluatorDataSource* fDataSource;
  std::optional<Error> fLastError;
};

}  // namespace tallyrunner
