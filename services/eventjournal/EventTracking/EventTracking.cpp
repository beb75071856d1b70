/*
 * Turns raw property values into the form an event records and hands the finished event to one
 * process-wide sink. The trackers hold only names and a property list, and their track methods all
 * end in deliver(). That function pairs values with properties by position, passes each through
 * recordedValue(), and then calls the installed sink or, without one, writes the event to the
 * debug log. The sink is the only mutable shared state and is guarded by gSinkMutex.
 */
#include "services/eventjournal/EventTracking/EventTracking.h"

#include <algorithm>
#include <mutex>

#include "platform/core/ValueCodec.h"
#include "platform/log/Log.h"

namespace eventtracking {

using platform::Value;

std::shared_ptr<const EventProperty> EventProperty::withEnumMapping(std::string name,
                                                                    std::map<int64_t, std::string> mapping,
                                                                    bool sanitize) {
  // The constructor is private, so std::make_shared could not call it. The fields are filled in
  // through this non-const pointer before the property leaves as a pointer to const.
  auto p = std::shared_ptr<EventProperty>(new EventProperty(std::move(name), Kind::Mapping));
  p->fMapping = std::move(mapping);
  p->fSanitize = sanitize;
  return p;
}

std::shared_ptr<const EventProperty> EventProperty::withPossibleValues(std::string name,
                                                                       std::vector<std::string> values,
                                                                       bool sanitize) {
  auto p = std::shared_ptr<EventProperty>(new EventProperty(std::move(name), Kind::Values));
  p->fValues = std::move(values);
  p->fSanitize = sanitize;
  return p;
}

std::shared_ptr<const EventProperty> EventProperty::withRange(std::string name, int64_t start, int64_t length,
                                                              bool clamp) {
  auto p = std::shared_ptr<EventProperty>(new EventProperty(std::move(name), Kind::Range));
  p->fStart = start;
  p->fLength = length;
  p->fSanitize = clamp;
  return p;
}

// Mapping and range accept integers only, so the string "3" is invalid even where 3 is a key. The
// range is half-open: start 0 and length 10 accept 0 to 9.
bool EventProperty::isValidValue(const Value& value) const {
  switch (fKind) {
    case Kind::Mapping:
      return (value.isInt() || value.isUInt()) && fMapping.count(value.int64Value()) > 0;
    case Kind::Values:
      return value.isString() &&
             std::find(fValues.begin(), fValues.end(), value.stringValue()) != fValues.end();
    case Kind::Range:
      return (value.isInt() || value.isUInt()) && value.int64Value() >= fStart &&
             value.int64Value() < fStart + fLength;
  }
  return false;
}

// A range records integers as integers, while a mapping replaces the integer with its name. With
// fSanitize off, an invalid value is recorded unchanged for all three kinds.
Value EventProperty::recordedValue(const Value& value) const {
  if (fKind == Kind::Range) {
    if (isValidValue(value) || !fSanitize) return value;
    if (!value.isInt() && !value.isUInt()) return Value(kSanitized);
    // The upper bound is the last value inside the range. With start 0 and length 10, 12 becomes 9
    // and -3 becomes 0. The length must be at least 1, because std::clamp needs a lower bound no
    // greater than the upper one.
    return Value(std::clamp<int64_t>(value.int64Value(), fStart, fStart + fLength - 1));
  }
  // Invalid values leave here, so the at() below always finds its key.
  if (!isValidValue(value)) return fSanitize ? Value(kSanitized) : value;
  if (fKind == Kind::Mapping) return Value(fMapping.at(value.int64Value()));
  return value;
}

namespace {

std::mutex gSinkMutex;
Sink gSink;

void deliver(TrackedEvent::Kind kind, const std::string& featureId, const std::string& event,
             const Properties& properties, const std::vector<Value>& values, std::optional<bool> converted) {
  TrackedEvent tracked{kind, featureId, event, {}, converted};
  // The property list sets the length: surplus values are dropped, and a property without a value
  // gets a default Value() that goes through the same check.
  for (size_t i = 0; i < properties.size(); ++i)
    tracked.properties.emplace_back(properties[i]->name(),
                                    properties[i]->recordedValue(i < values.size() ? values[i] : Value()));
  // Copying the sink under the lock and calling it afterwards lets a sink track events or call
  // setSink() itself without deadlocking on the non-recursive mutex.
  Sink sink;
  {
    std::lock_guard lock(gSinkMutex);
    sink = gSink;
  }
  if (sink) {
    sink(tracked);
    return;
  }
  platform::Dictionary fields;
  for (const auto& [name, value] : tracked.properties) fields.set(name, value);
  platform::log::handle("com.lumaro.platform", "eventtracking")
      .debug("%{public}s.%{public}s %{public}s", featureId.c_str(), event.c_str(),
             platform::encodeJson(Value(fields)).bytes.c_str());
}

}  // namespace

// An empty sink brings back debug logging, since deliver() tests the sink before calling it.
void setSink(Sink sink) {
  std::lock_guard lock(gSinkMutex);
  gSink = std::move(sink);
}

ScalarTracker::ScalarTracker(std::string featureId, std::string event, Properties properties)
    : fFeatureId(std::move(featureId)), fEvent(std::move(event)), fProperties(std::move(properties)) {}

void ScalarTracker::trackEventWithPropertyValues(const std::vector<Value>& values) const {
  deliver(TrackedEvent::Kind::Scalar, fFeatureId, fEvent, fProperties, values, std::nullopt);
}

GoalConversionTracker::GoalConversionTracker(std::string featureId, std::string opportunityEvent,
                                             std::string conversionEvent, Properties properties)
    : fFeatureId(std::move(featureId)),
      fOpportunity(std::move(opportunityEvent)),
      fConversion(std::move(conversionEvent)),
      fProperties(std::move(properties)) {}

// The conversion flag stays unset here, which a sink can tell apart from an explicit false.
void GoalConversionTracker::trackGoalOpportunityEventWithPropertyValues(const std::vector<Value>& values) const {
  deliver(TrackedEvent::Kind::GoalOpportunity, fFeatureId, fOpportunity, fProperties, values, std::nullopt);
}

void GoalConversionTracker::trackGoalConversionEventWithPropertyValues(const std::vector<Value>& values) const {
  deliver(TrackedEvent::Kind::GoalConversion, fFeatureId, fConversion, fProperties, values, std::nullopt);
}

void GoalConversionTracker::trackGoalOpportunityEventWithConversion(bool converted,
                                                                    const std::vector<Value>& values) const {
  deliver(TrackedEvent::Kind::GoalOpportunity, fFeatureId, fOpportunity, fProperties, values, converted);
}

}  // namespace eventtracking
