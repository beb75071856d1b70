#pragma once

#include "platform/axruntime/Object.h"
#include "platform/axruntime/ValidationManager.h"

#include <string_view>

// Shared by the plug-in's categories. Main thread.

// The plug-in's own table ("SongpaneAccessibility" of the glue class's
// bundle) and the music app's plug-in table ("Accessibility" of
// "Music.axbundle" in the runtime's accessibility-bundles directory); nil
// without a bundle. Each bundle is kept once found.
extern "C" AX_EXPORT ax::Value accessibilitySongpaneLocalizedString(const ax::Value& key);
extern "C" AX_EXPORT ax::Value accessibilityMusicLocalizedString(const ax::Value& key);
// The identifier of the album header's play button, for other code of the
// host process.
extern "C" AX_EXPORT const char* const AXAlbumHeaderViewPlayPauseButtonIdentifier;

namespace songpane {

inline ax::Value own(std::string_view key) { return accessibilitySongpaneLocalizedString(ax::Value(key)); }
inline ax::Value music(std::string_view key) { return accessibilityMusicLocalizedString(ax::Value(key)); }

// A shown duration ("3:25") spoken as minutes and seconds; nil for nil or
// empty text.
ax::Value durationToken(const ax::Value& text);

// The flip-side track cells (album and playlist): their checks, and
// setShowsRatingControl:, which drops the cached children and moves the
// screen reader to the rating control.
void validateRatingControlCell(ax::ValidationManager& m, const char* cellClass);
ax::Value showRatingControl(ax::Call& c);

// The media library's property names (the values of its constants).
inline constexpr const char* VYMediaPlaylistPropertyPersistentID = "playlistPersistentID";
inline constexpr const char* VYMediaItemPropertyAlbumArtist = "albumArtist";
inline constexpr const char* VYMediaItemPropertyAlbumTitle = "albumTitle";

}  // namespace songpane
