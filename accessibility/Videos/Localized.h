#pragma once

#include "platform/axruntime/Object.h"

#include <string_view>
#include <vector>

// Strings of the video-app categories. The categories are compiled into the
// videos and the TV plug-ins; each bundle's glue defines localized() over its
// own table, so the shared code always reads the table of the bundle it runs
// in. Main thread.
namespace videos {

// The text for the key; nil when the bundle was not found.
ax::Value localized(std::string_view key);
// The localized format filled with the arguments; nil when the bundle was
// not found.
ax::Value localizedFormat(std::string_view key, const std::vector<ax::Value>& arguments);

}  // namespace videos
