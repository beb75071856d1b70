#pragma once

#include "platform/axruntime/Value.h"

#include <string_view>

// The plug-in's localizer: the bundle "com.orvane.Remotefiles.axbundle",
// kept once found, table "Accessibility". Main thread.
extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key);

// The per-object storage key that marks the document list (its table or
// collection view) while the search bar is being edited; readers in the same
// process look it up by this variable.
extern "C" AX_EXPORT const char* const _AXTableOrCollectionViewHideElementsKey;

namespace remotefiles {

inline ax::Value localized(std::string_view key) { return accessibilityLocalizedString(ax::Value(key)); }

}  // namespace remotefiles
