#pragma once

#include "platform/axruntime/Value.h"

#include <string_view>

// The plug-in's localizer: bundle of the glue class, kept once found, table
// "Accessibility". Main thread.
extern "C" AX_EXPORT ax::Value axLocalizedString(const ax::Value& key);

namespace selfiecam {

inline ax::Value localized(std::string_view key) { return axLocalizedString(ax::Value(key)); }

}  // namespace selfiecam
