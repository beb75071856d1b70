#pragma once

#include "platform/axruntime/Value.h"

#include <string>
#include <string_view>

// The wallpaper description service: a wallpaper picture's file name in, its
// spoken description out (nil for nil). Main thread; the file-name table is
// built once, also under concurrent first calls.
extern "C" AX_EXPORT ax::Value AXWallpaperLabel(const ax::Value& fileName);
// The key's text from the first of the bundle's five string tables that has
// it; the key itself when none has it; nil without bundle.
extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key);

namespace backdropper {

ax::Value localized(std::string_view key);
// Removes every occurrence of the part from the text.
void removeAll(std::string& text, std::string_view part);
// The description key of a dynamic wallpaper's thumbnail name, or nullptr.
const char* dynamicThumbnailKey(std::string_view thumbnailName);

}  // namespace backdropper
