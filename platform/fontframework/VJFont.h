#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/core/Value.h"

// The platform's font registration library (libVJFont), as this system's
// stand-in.
//
// Registered font files are kept in two cache-info files (property lists):
// absolute font-file path -> {"disabled": bool, "familyName": {PostScript
// name: family name}, "suspended": bool (only while disabled by a
// suspension)}. One table is for user fonts (provider fonts and mirrored
// font assets under the user-fonts directory), one for configuration-profile
// fonts. Faces are read with FreeType; a file's family is its typographic
// family name, else its family name.
//
// After every change the library tells the font daemon
// (GlyphcastDaemonManager::fontChanged) and rewrites a fontconfig include file that
// lists the user-installed, font-asset and profile-font folders and accepts exactly the
// enabled registered files in them (every other file there is rejected), so
// that the system's font configuration offers enabled fonts only.
//
// Paths: every "URL" function returns an absolute path under the system root
// (platform::rootPath). URLs in arguments and results are file-URL strings
// (FileURL.h).
//
// Threads and processes: every function may be called from any thread and
// from several processes at once; changes of a table are read-modify-write
// sequences under an exclusive lock of a lock file beside the tables, and
// the files are replaced atomically.
namespace platform::fonts {

// Result codes of a registration result record ("result").
enum VJFontResult : int64_t {
  kVJFontResultOK = 0,
  kVJFontResultFileUnreadable = 1,  // missing, not a regular file, too large
  kVJFontResultNotRegistered = 2,   // unregistering or enabling an unknown file
  kVJFontResultOutsideFolder = 3,   // not inside the user-fonts directory
  kVJFontResultCacheNotWritten = 4,  // the table could not be stored: nothing changed
  kVJFontResultInvalidFont = 105,   // no face could be read
  kVJFontResultAlreadyRegistered = 106,
};

// "/var/user/Library/UserFonts" (no trailing slash).
std::string VJFontCopyUserFontsDirectoryURL();
// "/var/user/Library/Fonts/UserFontsCache.plist": outside the user-fonts
// directory, so emptying that directory leaves the registrations.
std::string VJFontCopyUserFontsCacheInfoFileURL();
// "/var/user/Library/Fonts/ProfileFontsCache.plist".
std::string VJFontCopyProfileFontsCacheInfoFileURL();
// "/var/user/Library/Fonts/fontconfig/user-fonts.conf", for an <include>.
std::string VJFontCopyFontconfigIncludeFileURL();

// Registers font files (file URLs) in the user-fonts table, enabled or
// disabled. `flag` is reserved (0). Appends one result record per URL to
// `results` when given: {"url", "result", "faces": [PostScript names],
// "failedFaces": [...], "error": FontError value (failures only)}. A file
// with at least one readable face is registered even when others fail.
// Returns the number of files registered.
long VJFontRegisterPersistentURLsWithEnableStatus2(int flag, const Array& urls, bool enabled,
                                                   Array* results);
// Removes files from the user-fonts table (the files stay on disk). Result
// records as above (no "faces"). Returns the number unregistered.
long VJFontUnregisterUserFontsURLs(const Array& urls, Array* results);
// Enables or disables registered user fonts. `suspension` marks a disabling
// as done by a provider suspension. `errors`, when given, is left empty
// (nullopt) on full success and otherwise receives one FontError value per
// URL that could not be changed.
void VJFontEnableOrDisablePersistentURLs2(int flag, const Array& urls, bool enable, bool suspension,
                                          std::optional<Array>* errors);
// Brings the profile-fonts table in step with the profile-font folder:
// registers new files there (enabled) and drops entries whose file is gone.
// False when the folder exists but cannot be listed.
bool VJFontSynchronizeProfileFonts();

// In-process registration info of a provider app: what the app's own
// process may use (stand-in: kept in memory, read with
// VJFontCopyProcessFontsInfo).
void VJFontProcessRegistrationInfoForFontProvider(const Dictionary& info);
void VJFontSetupForUserInstalledFonts(const Dictionary& info);
Dictionary VJFontCopyProcessFontsInfo();
// Asks the font daemon for fonts by name; `callback` receives its reply
// dictionary (empty when the daemon cannot be reached). Runs before return.
void VJFontRequestUserFonts(const Array& names, const std::function<void(const Dictionary&)>& callback);
// Whether user fonts can be used on this system (its user library exists).
bool VJFontUserFontsAvailable();

// Replaces the whole user-fonts table (binary property list) and the font
// configuration. "" on success, else why nothing was written.
std::string VJFontWriteUserFontsCacheInfo(const Dictionary& table);

// Reads a cache-info table (nullopt when missing or unreadable; `error`
// then says why for an unreadable one).
std::optional<Dictionary> VJFontReadCacheInfo(const std::string& file, std::string* error = nullptr);

}  // namespace platform::fonts
