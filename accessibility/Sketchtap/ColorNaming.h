#pragma once

#include "platform/axruntime/Object.h"

#include <string_view>

// Colour naming, compiled into the sketch plug-ins. Each bundle's glue
// defines localized() over its own "Accessibility" table, so the colour
// category reads the table of the bundle it runs in. Main thread.
namespace colornaming {

// The text for the key; nil when the bundle was not found.
ax::Value localized(std::string_view key);

}  // namespace colornaming
