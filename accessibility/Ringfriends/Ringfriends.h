#pragma once

#include "platform/axruntime/Value.h"

#include <string_view>
#include <vector>

// The plug-in's localizer (bundle of the glue class, table "Accessibility")
// and its use with a format. Main thread.
extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key);

namespace ringfriends {

ax::Value localized(std::string_view key);
// The localized format filled with the arguments; nil without a text.
ax::Value localizedFormat(std::string_view key, const std::vector<ax::Value>& arguments);

}  // namespace ringfriends
