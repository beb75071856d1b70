#pragma once

#include <string>
#include <string_view>

// The user-font folder layout shared by the font daemon and the installation
// service. The folders are fixed system paths resolved under the system root
// (platform::rootPath); the "URL" functions give file-URL strings, the
// "Path" ones absolute paths with exactly one trailing "/".
//
// The predicates are case-sensitive prefix tests on the string as given,
// against the resolved folder paths with their trailing "/": they resolve no
// symbolic link and normalise nothing.
//
// Every function is safe to call from any thread. The cached paths are kept
// per system root (computed on first use for each root).
namespace glyphcast {

std::string UserInstalledFontFileDirectoryURL();
std::string RegisteredFontAssetFileDirectoryURL();
std::string UserInstalledFontFileDirectoryPath();
std::string RegisteredFontAssetFileDirectoryPath();

bool IsPathUserInstalledFontFile(std::string_view path);
bool IsPathRegisteredFontAssetFontFile(std::string_view path);
bool IsPathConfigurationProfileFontFile(std::string_view path);
bool IsPathFontAssetFontFile(std::string_view path);

// The resolved folder of the downloaded font assets and of the
// configuration-profile fonts, with one trailing "/".
std::string FontAssetDirectoryPath();
std::string ProfileFontsDirectoryPath();

// A new random (version 4) UUID in its 36-character upper-case text form.
std::string NewUUIDString();

}  // namespace glyphcast
