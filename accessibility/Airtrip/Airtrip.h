#pragma once

#include "platform/axruntime/Object.h"

#include <string_view>
#include <vector>

// Shared by the plug-in's categories. Main thread.
extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key);

namespace airtrip {

// The text for a key of the plug-in's table.
ax::Value localized(std::string_view key);
// The key's text used as a format with object arguments ("%@").
ax::Value localizedFormat(std::string_view key, const std::vector<ax::Value>& arguments);
// The accessibility log of the plug-in.
void logError(const char* message, const ax::Value& argument = {});

}  // namespace airtrip
