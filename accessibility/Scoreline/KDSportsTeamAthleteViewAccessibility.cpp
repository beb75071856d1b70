// An athlete card: number, name, position, height, weight and injury in one
// label. Main thread.
#include "accessibility/Scoreline/Scoreline.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

#include <string>
#include <vector>

namespace {

using namespace ax;

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts{std::string()};
  for (char ch : text) {
    if (ch == separator) parts.emplace_back();
    else parts.back() += ch;
  }
  return parts;
}

Value athleteLabel(const Value& card) {
  std::vector<Value> parts;
  const Value number = scoreline::labelOf(card.safeValueForKey("_numberLabel"));
  if (!plainText(number).empty()) parts.push_back(scoreline::localizedFormat("athlete.number", {number}));
  parts.push_back(scoreline::labelOf(card.safeValueForKey("_nameLabel")));
  const Value entity = card.safeValueForKey("entity");
  parts.push_back(entity.safeValueForKey("position"));
  const std::vector<std::string> height = split(plainText(scoreline::labelOf(card.safeValueForKey("_heightLabel"))), '-');
  if (height.size() == 2)
    parts.push_back(scoreline::localizedFormat("athlete.height.imperial", {Value(height[0]), Value(height[1])}));
  // A card without a weight text has no weight part (not "(null)").
  const Value weight = scoreline::labelOf(card.safeValueForKey("_weightLabel"));
  if (!plainText(weight).empty()) parts.push_back(scoreline::localizedFormat("athlete.weight.imperial", {weight}));
  if (entity.safeBoolForKey("injured")) parts.push_back(scoreline::localized("athlete.injured"));
  return __VLAXStringForVariables(parts);
}

AX_PLUGIN_CLASSES(registerTeamAthleteView) {
  SafeCategoryBuilder("KDSportsTeamAthleteViewAccessibility", "KDSportsTeamAthleteView")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value { return athleteLabel(c.self()); });
}

}  // namespace
