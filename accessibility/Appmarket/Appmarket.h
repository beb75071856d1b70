#pragma once

#include <string_view>
#include <vector>

#include "platform/axruntime/Object.h"

// Strings of the store app plug-in's categories. Main thread.
namespace appmarket {

// The plug-in's string for the key; nil when its bundle is not found.
ax::Value localized(std::string_view key);
// The plug-in's format for the key filled with the arguments; nil when its
// bundle is not found.
ax::Value localizedFormat(std::string_view key, const std::vector<ax::Value>& arguments);

}  // namespace appmarket
