#pragma once

#include "platform/axruntime/Object.h"

#include <string_view>
#include <vector>

extern "C" ax::Value accessibilityLocalizedString(const ax::Value& key);

// Helpers shared by the sports snippet categories. Main thread.
namespace scoreline {

// Storage keys (retained values on host objects).
inline constexpr const char* kScoreboardElementsKey = "AXScoreboardElements";
inline constexpr const char* kMatchupKey = "AXSportsMatchup";
inline constexpr const char* kPeriodTypeKey = "AXSportsScorePeriodType";
inline constexpr const char* kVenueLabelKey = "AXIsSportsPeriodVenueLabel";
inline constexpr const char* kStandingsElementsKey = "AXStandingsElements";
inline constexpr const char* kStandingsColumnsKey = "AXStandingsColumns";

// The text of the key in the bundle's "SportsAccessibility" table; nil
// without a bundle.
ax::Value localized(std::string_view key);
// The localized format filled with the arguments; nil without a bundle.
ax::Value localizedFormat(std::string_view key, const std::vector<ax::Value>& arguments);

// The object's accessibility label (nil for nil).
ax::Value labelOf(const ax::Value& object);
// The non-empty accessibility labels of an array's items, joined with ", ";
// nil when none has one.
ax::Value joinedLabelsOf(const ax::Value& array);

}  // namespace scoreline
