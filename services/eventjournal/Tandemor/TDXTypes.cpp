/*
 * Holds the number-to-name tables for feedback and builds the shared event properties from them,
 * so the category, consumer and outcome names in events come from the same tables as the string
 * helpers. Tables and properties are function-local statics, built once on first use and then
 * shared by reference or shared pointer. The launcher helpers reduce a consumer or a set of reason
 * bits to a single key that the tables can name.
 */
#include "services/eventjournal/Tandemor/TDXTypes.h"

namespace tandemor {

using eventtracking::EventProperty;

// A category without an entry reads as kTDXOutcomeNotShown, not as 0, which would mean engaged.
int64_t TDXFeedback::outcomeForCategory(uint64_t category) const {
  auto it = outcomes.find(category);
  return it == outcomes.end() ? kTDXOutcomeNotShown : it->second;
}

namespace {
// A value above the signed range turns negative in the cast and, as no table has negative keys,
// yields "Unknown". The consumer tables also use that name for 0, so the result does not tell the
// two apart.
std::string nameIn(const std::map<int64_t, std::string>& mapping, uint64_t value) {
  auto it = mapping.find(static_cast<int64_t>(value));
  return it == mapping.end() ? "Unknown" : it->second;
}
}  // namespace

const std::map<int64_t, std::string>& TDXTypes::categoryMapping() {
  static const std::map<int64_t, std::string> m = {{0, "Apps"}, {1, "Actions"}, {2, "Contacts"}, {3, "Widgets"}};
  return m;
}
const std::map<int64_t, std::string>& TDXTypes::consumerMapping() {
  static const std::map<int64_t, std::string> m = {
      {0, "Unknown"}, {1, "Search"}, {2, "HomeScreen"}, {3, "LockScreen"}, {4, "Launcher"}, {5, "Widget"}};
  return m;
}
const std::map<int64_t, std::string>& TDXTypes::consumerSubtypeMapping() {
  static const std::map<int64_t, std::string> m = {
      {0, "None"}, {1, "ZeroKeyword"}, {2, "Search"}, {3, "AppDrawer"}, {4, "Dock"}};
  return m;
}
const std::map<int64_t, std::string>& TDXTypes::outcomeMapping() {
  static const std::map<int64_t, std::string> m = {{0, "Engaged"},   {1, "Ignored"},       {2, "Rejected"},
                                                   {3, "Abandoned"}, {4, "NotShown"},      {5, "EngagedOther"},
                                                   {6, "EngagedElsewhere"}};
  return m;
}
const std::map<int64_t, std::string>& TDXTypes::bllConsumerMapping() {
  static const std::map<int64_t, std::string> m = {{0, "Unknown"}, {1, "Suggestions"}, {2, "AppDrawer"}, {3, "Dock"}};
  return m;
}
const std::map<int64_t, std::string>& TDXTypes::predictionReasonMapping() {
  // Each nonzero key is a single bit. A combined mask such as 0x14 has no entry, so reduce it with
  // selectSingleReason() before looking it up.
  static const std::map<int64_t, std::string> m = {{0, "None"},        {0x1, "Time"},      {0x2, "Location"},
                                                   {0x4, "Routine"},   {0x8, "Recent"},    {0x10, "Frequent"},
                                                   {0x20, "Install"},  {0x400, "Context"}, {0x800, "HeroApp"}};
  return m;
}
const std::map<int64_t, std::string>& TDXTypes::bllEventTypeMapping() {
  // These numbers are not TDXOutcome values: engaged is 4 here but 0 there, and engaged elsewhere
  // is 5 here but 6 there.
  static const std::map<int64_t, std::string> m = {
      {1, "Launched"}, {2, "Dismissed"}, {3, "Shown"}, {4, "Engaged"}, {5, "EngagedElsewhere"}};
  return m;
}
const std::vector<std::string>& TDXTypes::expertNames() {
  // expertProperty() accepts exactly these strings; an expert that is not listed is recorded as
  // "<sanitized>".
  static const std::vector<std::string> names = {"AppPredictionExpert", "ActionPredictionExpert",
                                                 "ContactPredictionExpert", "WidgetPredictionExpert",
                                                 "com.orvane.Brightlull"};
  return names;
}

std::string TDXTypes::stringForCategory(uint64_t category) { return nameIn(categoryMapping(), category); }
std::string TDXTypes::stringForConsumerType(uint64_t consumer) { return nameIn(consumerMapping(), consumer); }
std::string TDXTypes::stringForBLLConsumerType(uint64_t type) { return nameIn(bllConsumerMapping(), type); }
std::string TDXTypes::stringForPredictionReason(uint64_t reason) { return nameIn(predictionReasonMapping(), reason); }

// Subtypes and launcher types are numbered differently: subtype 3 (AppDrawer) becomes 2, subtype 4
// (Dock) becomes 3, and other subtypes become 1 (Suggestions). For consumers other than 4 the
// result is 0, "Unknown".
uint64_t TDXTypes::bllConsumerTypeOfConsumerType(uint64_t consumer, uint8_t subtype) {
  if (consumer != 4) return 0;  // only the launcher's consumers have launcher types
  switch (subtype) {
    case 3: return 2;
    case 4: return 3;
    default: return 1;
  }
}

// ANDing a number with its two's complement leaves the lowest set bit: 0x14 gives 0x4, "Routine".
// Zero wraps back to zero. Higher bits are lost, so 0x801 gives 0x1, and a test for the hero-app
// bit has to look at the full mask.
uint64_t TDXTypes::selectSingleReason(uint64_t reasons) { return reasons & (~reasons + 1); }

const std::string& TDXAggregateKeys::featureIdentifier() {
  static const std::string id = "TandemorExpertCenter";
  return id;
}
std::shared_ptr<const EventProperty> TDXAggregateKeys::categoryProperty() {
  // The mapping is copied into the property on the first call, and sanitizing is on by default.
  static auto p = EventProperty::withEnumMapping("category", TDXTypes::categoryMapping());
  return p;
}
std::shared_ptr<const EventProperty> TDXAggregateKeys::expertProperty() {
  static auto p = EventProperty::withPossibleValues("expert", TDXTypes::expertNames());
  return p;
}
std::shared_ptr<const EventProperty> TDXAggregateKeys::consumerProperty() {
  static auto p = EventProperty::withEnumMapping("consumer", TDXTypes::consumerMapping());
  return p;
}
std::shared_ptr<const EventProperty> TDXAggregateKeys::outcomeProperty() {
  static auto p = EventProperty::withEnumMapping("outcome", TDXTypes::outcomeMapping());
  return p;
}
std::shared_ptr<const EventProperty> TDXAggregateKeys::consumerSubtypeProperty() {
  static auto p = EventProperty::withEnumMapping("consumerSubtype", TDXTypes::consumerSubtypeMapping());
  return p;
}

}  // namespace tandemor
