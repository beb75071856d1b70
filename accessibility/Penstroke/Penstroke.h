#pragma once

#include "platform/axruntime/Value.h"

#include <string_view>

// The plug-in's localizer: bundle of the glue class, table "Accessibility".
// Main thread.
extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key);

namespace penstroke {

inline ax::Value localized(std::string_view key) { return accessibilityLocalizedString(ax::Value(key)); }

}  // namespace penstroke
