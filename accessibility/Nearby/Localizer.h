#pragma once

#include "platform/axruntime/Object.h"

// The plug-in's localizer: the text for a key in the table
// "Accessibility-RoutelineUI" of the bundle "com.orvane.Routeline.axbundle"
// (looked up once), or nil when the bundle was not found.
extern "C" AX_EXPORT ax::Value AXRoutelineUILocString(const ax::Value& key);

namespace nearby {
ax::Value localized(const ax::Value& key);
}
