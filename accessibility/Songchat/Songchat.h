#pragma once

#include "platform/axruntime/Value.h"

#include <string_view>

// The plug-in's localizer: bundle of the glue class, kept once found, table
// "SongchatAccessibility". Main thread.
extern "C" AX_EXPORT ax::Value accessibilitySongchatLocalizedString(const ax::Value& key);

namespace songchat {

inline ax::Value localized(std::string_view key) { return accessibilitySongchatLocalizedString(ax::Value(key)); }

}  // namespace songchat
