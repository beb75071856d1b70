#pragma once

#include "platform/axruntime/Object.h"

#include <string_view>
#include <vector>

extern "C" ax::Value accessibilityLocalizedString(const ax::Value& key);

// Helpers shared by the movie snippet categories. Main thread.
namespace cinemaline {

// The text of the key in the bundle's "MoviesAccessibility" table; nil
// without a bundle.
ax::Value localized(std::string_view key);
// The localized format filled with the arguments; nil without a bundle.
ax::Value localizedFormat(std::string_view key, const std::vector<ax::Value>& arguments);
// The object's accessibility label (nil for nil).
ax::Value labelOf(const ax::Value& object);

}  // namespace cinemaline
