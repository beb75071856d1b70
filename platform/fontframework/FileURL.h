#pragma once

#include <optional>
#include <string>
#include <string_view>

// File URLs as the font interfaces carry them: the absolute string
// "file:///abs/path" (bytes outside the unreserved set and "/" are
// percent-encoded). A font info's URL entry, the URLs of registration results
// and of enable/disable calls are such strings. Safe from any thread.
namespace platform::fonts {

// The file URL of an absolute path ("" for a relative or empty path).
std::string fileURLString(std::string_view absolutePath);
// The path of a file URL ("file:///x" or "file://localhost/x"); nullopt for
// anything else (another scheme, a relative path, bad percent escapes, an
// encoded NUL).
std::optional<std::string> pathFromFileURL(std::string_view url);
// The last path component of a path or URL path, without a trailing "/".
std::string lastPathComponent(std::string_view path);
// The path without its last component and without a trailing "/".
std::string deletingLastPathComponent(std::string_view path);

}  // namespace platform::fonts
