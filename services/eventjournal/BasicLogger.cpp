/*
 * Turns one feedback on shown predictions into usage counts. The constructor builds two suggestion
 * trackers that live as long as the logger, while logForExpert builds its other trackers anew on
 * each call. Consumer type and expert decide which of them receive an event, and the outcome
 * decides whether an engagement is counted besides the showing. Values are passed by position, so
 * each list must follow the property order its tracker was built with.
 */
#include "services/eventjournal/BasicLogger.h"

#include "platform/log/Log.h"

using eventtracking::EventProperty;
using eventtracking::GoalConversionTracker;
using eventtracking::ScalarTracker;
using platform::Value;
using tandemor::TDXAggregateKeys;
using tandemor::TDXTypes;

namespace {

const platform::log::Handle& defaultLog() { return platform::log::handle("", ""); }

// Raw values for the event property of both suggestion trackers, which is built from the BLL event
// type mapping.
constexpr int64_t kEventShown = 3;
constexpr int64_t kEventEngaged = 4;
constexpr int64_t kEventEngagedElsewhere = 5;

}  // namespace

BasicLogger::BasicLogger() {
  auto consumer = EventProperty::withEnumMapping("consumer", TDXTypes::bllConsumerMapping());
  auto event = EventProperty::withEnumMapping("event", TDXTypes::bllEventTypeMapping());
  fBllAppSuggestion = std::make_shared<ScalarTracker>(
      "BLL", "BLLAppSuggestion",
      eventtracking::Properties{consumer, EventProperty::withEnumMapping("reason", TDXTypes::predictionReasonMapping()),
                                event});
  fHeroAppSuggestion = std::make_shared<ScalarTracker>(
      "BLL", "HeroAppSuggestion",
      eventtracking::Properties{EventProperty::withPossibleValues("category", {"installed", "uninstalled"}), consumer,
                                event});
}

// Home screen feedback goes to the ZKW trackers, and feedback from other consumers can reach the
// suggestion trackers. The predictions goal is counted for both kinds if the expert is valid.
void BasicLogger::logForExpert(const std::string& expert, const tandemor::TDXFeedback& feedback, uint64_t category,
                               uint64_t consumer) {
  const auto& items = feedback.predictedItemsShown;
  // With nothing shown there is no opportunity to count, so the method logs this and leaves before
  // touching a tracker.
  if (items.empty()) {
    defaultLog().info(
        "predictedItemsShown is empty/nil on feedback for category %@ from consumer %@ to expert %@. Skipping "
        "sumstatd logging.",
        TDXTypes::stringForCategory(category).c_str(), TDXTypes::stringForConsumerType(consumer).c_str(),
        expert.c_str());
    return;
  }
  const int64_t n = static_cast<int64_t>(items.size());
  const int64_t outcome = feedback.outcomeForCategory(category);
  const bool engaged = outcome == tandemor::kTDXOutcomeEngaged;
  const uint8_t subtype = feedback.launchInfo.consumerSubtype;
  const uint64_t reason = feedback.prediction.reason;
  const std::string& feature = TDXAggregateKeys::featureIdentifier();
  auto categoryProperty = TDXAggregateKeys::categoryProperty();
  auto expertProperty = TDXAggregateKeys::expertProperty();
  auto consumerProperty = TDXAggregateKeys::consumerProperty();
  auto subtypeProperty = TDXAggregateKeys::consumerSubtypeProperty();

  GoalConversionTracker zkwGoal(feature, "ZKWShown", "ZKWEngaged", {subtypeProperty});
  GoalConversionTracker predictionsGoal(feature, "PredictionsShown", "PredictionsEngaged",
                                        {categoryProperty, expertProperty, consumerProperty, subtypeProperty});
  ScalarTracker detailedOutcomes(feature, "ZKWPredictions_detailedOutcomes",
                                 {categoryProperty, subtypeProperty, TDXAggregateKeys::outcomeProperty()});
  ScalarTracker itemsShown(feature, "ZKWPredictions_itemsShown",
                           {categoryProperty, expertProperty, subtypeProperty,
                            EventProperty::withRange("itemsShown", 0, 10, true)});

  // An unlisted expert only shuts out the two trackers that have an expert property, itemsShown
  // and predictionsGoal. The detailed outcome of a home screen feedback is still recorded.
  const bool validExpert = expertProperty->isValidValue(Value(expert));
  if (consumer == tandemor::kTDXConsumerTypeHomeScreen) {
    if (expert == "AppPredictionExpert") zkwGoal.trackGoalOpportunityEventWithPropertyValues({Value(subtype)});
    if (engaged) zkwGoal.trackGoalConversionEventWithPropertyValues({Value(subtype)});
    if (validExpert)
      itemsShown.trackEventWithPropertyValues({Value(category), Value(expert), Value(subtype), Value(n)});
    detailedOutcomes.trackEventWithPropertyValues({Value(category), Value(subtype), Value(outcome)});
  }
  if (validExpert) {
    // One call covers both sides: the opportunity, and the conversion if the user engaged.
    predictionsGoal.trackGoalOpportunityEventWithConversion(
        engaged, {Value(category), Value(expert), Value(consumer), Value(subtype)});
  }
  if (consumer != tandemor::kTDXConsumerTypeHomeScreen && expert == "com.orvane.Brightlull") {
    const uint64_t bllType = TDXTypes::bllConsumerTypeOfConsumerType(consumer, subtype);
    defaultLog().debug(
        "com.orvane.Brightlull metrics: Basic Logger, category %@, consumer %@, reason %@, reason %ld, engaged %ld",
        TDXTypes::stringForCategory(category).c_str(), TDXTypes::stringForConsumerType(consumer).c_str(),
        TDXTypes::stringForPredictionReason(reason).c_str(), static_cast<long>(reason), static_cast<long>(engaged));
    // The outcome is a single value, so this can't be true together with engaged.
    const bool elsewhere = outcome == tandemor::kTDXOutcomeEngagedOther || outcome == tandemor::kTDXOutcomeEngagedElsewhere;
    // The reason is a set of bits. If the hero bit is among them, the feedback goes to the hero
    // tracker alone, whatever other bits are set.
    if (reason & tandemor::kTDXPredictionReasonHeroApp) {
      defaultLog().debug("com.orvane.Brightlull metrics: HeroApp, consumer %@, engaged %ld, reason %ld",
                         TDXTypes::stringForBLLConsumerType(bllType).c_str(), static_cast<long>(engaged),
                         static_cast<long>(reason));
      // The shown event is sent first for any outcome, and at most one more follows: an engagement
      // sends 3 then 4, an engagement elsewhere sends 3 then 5, and any other outcome sends just
      // 3.
      fHeroAppSuggestion->trackEventWithPropertyValues({Value("installed"), Value(bllType), Value(kEventShown)});
      if (engaged)
        fHeroAppSuggestion->trackEventWithPropertyValues({Value("installed"), Value(bllType), Value(kEventEngaged)});
      else if (elsewhere)
        fHeroAppSuggestion->trackEventWithPropertyValues(
            {Value("installed"), Value(bllType), Value(kEventEngagedElsewhere)});
    } else {
      // The reason property takes one enumerated value, so the set of bits is reduced to a single
      // reason before tracking. The debug line keeps the full set as a number.
      const uint64_t single = TDXTypes::selectSingleReason(reason);
      defaultLog().debug("com.orvane.Brightlull metrics: BLL, consumer %@, reason %@, engaged %ld, reason %ld",
                         TDXTypes::stringForBLLConsumerType(bllType).c_str(),
                         TDXTypes::stringForPredictionReason(single).c_str(), static_cast<long>(engaged),
                         static_cast<long>(reason));
      // Follows the same event sequence as the hero branch, with the single reason in place of the
      // installed category.
      fBllAppSuggestion->trackEventWithPropertyValues({Value(bllType), Value(single), Value(kEventShown)});
      if (engaged)
        fBllAppSuggestion->trackEventWithPropertyValues({Value(bllType), Value(single), Value(kEventEngaged)});
      else if (elsewhere)
        fBllAppSuggestion->trackEventWithPropertyValues({Value(bllType), Value(single), Value(kEventEngagedElsewhere)});
    }
  }
}
