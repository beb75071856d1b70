#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "services/eventjournal/EventTracking/EventTracking.h"

// The suggestions expert center's side of a feedback logger, as this system's
// stand-in: the feedback object, the logger protocol, the type helpers and
// the shared aggregate keys. Immutable data and stateless helpers; any thread.
namespace tandemor {

// Outcomes of a category's feedback.
enum TDXOutcome : int64_t {
  kTDXOutcomeEngaged = 0,
  kTDXOutcomeIgnored = 1,
  kTDXOutcomeRejected = 2,
  kTDXOutcomeAbandoned = 3,
  kTDXOutcomeNotShown = 4,
  kTDXOutcomeEngagedOther = 5,
  kTDXOutcomeEngagedElsewhere = 6,
};

// Consumer types and the prediction-reason bits the logger tests.
inline constexpr uint64_t kTDXConsumerTypeHomeScreen = 2;
inline constexpr uint64_t kTDXPredictionReasonHeroApp = 0x800;

struct TDXLaunchInfo {
  uint8_t consumerSubtype = 0;
};
struct TDXPrediction {
  uint64_t reason = 0;
};

// One piece of feedback on the suggestions an expert made.
struct TDXFeedback {
  std::vector<std::string> predictedItemsShown;
  std::map<uint64_t, int64_t> outcomes;  // category -> outcome
  TDXLaunchInfo launchInfo;
  TDXPrediction prediction;

  // The outcome for a category; "not shown" when none was recorded.
  int64_t outcomeForCategory(uint64_t category) const;
};

// The feedback-logger protocol of the expert center's plug-ins.
class TDXFeedbackLogger {
 public:
  virtual ~TDXFeedbackLogger() = default;
  virtual void logForExpert(const std::string& expert, const TDXFeedback& feedback, uint64_t category,
                            uint64_t consumer) = 0;
};

struct TDXTypes {
  static std::string stringForCategory(uint64_t category);
  static std::string stringForBLLConsumerType(uint64_t bllConsumerType);
  static std::string stringForConsumerType(uint64_t consumer);
  static std::string stringForPredictionReason(uint64_t reason);
  // The launcher consumer type of a consumer and its subtype.
  static uint64_t bllConsumerTypeOfConsumerType(uint64_t consumer, uint8_t subtype);
  // The one reason that names a set of reason bits: the lowest bit set (0 for none).
  static uint64_t selectSingleReason(uint64_t reasons);

  static const std::map<int64_t, std::string>& categoryMapping();
  static const std::map<int64_t, std::string>& consumerMapping();
  static const std::map<int64_t, std::string>& consumerSubtypeMapping();
  static const std::map<int64_t, std::string>& outcomeMapping();
  static const std::map<int64_t, std::string>& bllConsumerMapping();
  static const std::map<int64_t, std::string>& predictionReasonMapping();
  static const std::map<int64_t, std::string>& bllEventTypeMapping();
  static const std::vector<std::string>& expertNames();
};

struct TDXAggregateKeys {
  static const std::string& featureIdentifier();
  static std::shared_ptr<const eventtracking::EventProperty> categoryProperty();
  static std::shared_ptr<const eventtracking::EventProperty> expertProperty();
  static std::shared_ptr<const eventtracking::EventProperty> consumerProperty();
  static std::shared_ptr<const eventtracking::EventProperty> outcomeProperty();
  static std::shared_ptr<const eventtracking::EventProperty> consumerSubtypeProperty();
};

}  // namespace tandemor
