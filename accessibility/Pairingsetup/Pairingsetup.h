#pragma once

#include "platform/axruntime/Value.h"

#include <string_view>

// The pane's texts (table "Accessibility") and the earbud texts (table
// "Accessibility-k417"); nil while the bundle is not found.
extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key);
extern "C" AX_EXPORT ax::Value accessibilityLocalizedStringForK417(const ax::Value& key);

namespace pairingsetup {

ax::Value localized(std::string_view key);
ax::Value localizedEarbud(std::string_view key);

}  // namespace pairingsetup
