#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

// The event-tracking framework's trackers, as this system's stand-in: scalar
// events and goal-conversion events with typed properties, handed to one
// process-wide sink (a recorder in tests, the log otherwise).
namespace eventtracking {

// One property of an event: a value from an enum mapping (integer -> name),
// from a list of possible strings, or an integer from a range. Values outside
// are sanitized ("<sanitized>") or, for a range with clamping, clamped.
// Immutable; safe to share between threads.
class EventProperty {
 public:
  static constexpr const char* kSanitized = "<sanitized>";

  static std::shared_ptr<const EventProperty> withEnumMapping(std::string name, std::map<int64_t, std::string> mapping,
                                                              bool sanitize = true);
  static std::shared_ptr<const EventProperty> withPossibleValues(std::string name, std::vector<std::string> values,
                                                                 bool sanitize = true);
  // Integers in [start, start + length); others clamped when `clamp`.
  static std::shared_ptr<const EventProperty> withRange(std::string name, int64_t start, int64_t length,
                                                        bool clamp = true);

  const std::string& name() const { return fName; }
  bool isValidValue(const platform::Value& value) const;
  // What is recorded for a value: the mapped name, the string, the integer;
  // kSanitized (or the clamped integer) for a value outside.
  platform::Value recordedValue(const platform::Value& value) const;

 private:
  enum class Kind { Mapping, Values, Range };
  EventProperty(std::string name, Kind kind) : fName(std::move(name)), fKind(kind) {}

  std::string fName;
  Kind fKind;
  bool fSanitize = true;
  std::map<int64_t, std::string> fMapping;
  std::vector<std::string> fValues;
  int64_t fStart = 0, fLength = 0;
};

using Properties = std::vector<std::shared_ptr<const EventProperty>>;

// One tracked count as the sink receives it.
struct TrackedEvent {
  enum class Kind { Scalar, GoalOpportunity, GoalConversion };
  Kind kind = Kind::Scalar;
  std::string featureId;
  std::string event;
  std::vector<std::pair<std::string, platform::Value>> properties;  // name, recorded value
  std::optional<bool> converted;  // opportunities tracked with their conversion
};

// Where tracked events go. Without one installed, events are logged at debug
// level. Install and remove from one thread while nothing tracks.
using Sink = std::function<void(const TrackedEvent&)>;
void setSink(Sink sink);

class ScalarTracker {
 public:
  ScalarTracker(std::string featureId, std::string event, Properties properties);
  // Values in the order of the properties; missing values are sanitized.
  void trackEventWithPropertyValues(const std::vector<platform::Value>& values) const;

 private:
  std::string fFeatureId, fEvent;
  Properties fProperties;
};

class GoalConversionTracker {
 public:
  GoalConversionTracker(std::string featureId, std::string opportunityEvent, std::string conversionEvent,
                        Properties properties);
  void trackGoalOpportunityEventWithPropertyValues(const std::vector<platform::Value>& values) const;
  void trackGoalConversionEventWithPropertyValues(const std::vector<platform::Value>& values) const;
  void trackGoalOpportunityEventWithConversion(bool converted, const std::vector<platform::Value>& values) const;

 private:
  std::string fFeatureId, fOpportunity, fConversion;
  Properties fProperties;
};

}  // namespace eventtracking
