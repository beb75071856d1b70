#include "statistics/tallyrunner/ObrinRLDEvaluationDataSourceNeurolithWrapper.h"

#include <limits>

#include "statistics/tallyrunner/RecordFeatures.h"

namespace tallyrunner {

int32_t ObrinRLDEvaluationDataSourceNeurolithWrapper::numberOfDataPoints() {
  uint64_t count = fDataSource->recordCount();
  return count > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                            : static_cast<int32_t>(count);
}

std::shared_ptr<neurolith::HVDataPoint> ObrinRLDEvaluationDataSourceNeurolithWrapper::dataPointAtIndex(int32_t index) {
  if (index < 0) return nullptr;
  DataRef data = fDataSource->dataForRecord(static_cast<uint64_t>(index));
  if (!data) {
    fLastError = inputError("Missing data for record " + std::to_string(index));
    return nullptr;
  }
  auto values = std::make_shared<std::vector<float>>(spliceHalfOpen(recordFloats(*data), fDataSource->inputSplice()));
  int64_t classification = fDataSource->classificationForRecord(static_cast<uint64_t>(index));
  auto target = fDataSource->vectorForClassification(classification, fDataSource->labelMap(), &fLastError);
  if (!target) return nullptr;
  float label = static_cast<float>(classification);
  for (size_t slot = 0; slot < target->size(); ++slot) {
    if ((*target)[slot].is_number() && (*target)[slot].get<double>() == 0.9999) {
      label = static_cast<float>(slot);
      break;
    }
  }
  auto point = std::make_shared<neurolith::HVDataPoint>();
  // The point shares the values' ownership: they live while the point is in use.
  point->setData(std::shared_ptr<const float>(values, values->data()), values->size(), "data");
  point->setData(std::shared_ptr<const float>(new float[1]{label}, std::default_delete<float[]>()), 1, "label");
  return point;
}

}  // namespace tallyrunner
