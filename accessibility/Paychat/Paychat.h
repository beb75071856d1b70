#pragma once

#include "platform/axruntime/Value.h"

#include <string_view>

// The plug-in's localizer: bundle of the glue class, table "Accessibility".
// Main thread.
extern "C" AX_EXPORT ax::Value accessibilityPeerPaymentLocalizedString(const ax::Value& key);

namespace paychat {

inline ax::Value localized(std::string_view key) { return accessibilityPeerPaymentLocalizedString(ax::Value(key)); }

}  // namespace paychat
