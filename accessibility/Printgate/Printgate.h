#pragma once

#include "platform/axruntime/Value.h"

#include <string_view>

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key);

namespace printgate {

// The text of the key in the bundle's "Accessibility" table; nil without bundle.
ax::Value localized(std::string_view key);
// The localized format of the key filled with one text.
ax::Value localizedFormat(std::string_view key, const ax::Value& argument);

}  // namespace printgate
