#pragma once

#include <optional>
#include <string>
#include <string_view>

// File-system helpers of the exported library. They work on their arguments
// only and may be called from any thread.

// Called for every entry that IterateDirectory examines: the full path, 1 for
// a directory (return non-zero to descend into it) or 0 for anything else
// (the result is ignored).
using IterateDirectoryCallback = int (*)(const char* path, int isDirectory, void* context);

// Walks `path` recursively, skipping names that begin with ".". Symbolic
// links are reported as entries (0) and never followed, so the walk stays
// inside the tree; entries that cannot be examined are skipped. Returns 0,
// also when `path` cannot be opened.
int IterateDirectory(const std::string& path, IterateDirectoryCallback callback, void* context);

// With `directory` set: the path exists and is a directory; otherwise: the
// path exists.
bool ItemExistsAtPath(const std::string& path, bool directory);

// A file URL ("file:///a/b", "file://localhost/a/b/", percent-encoded) as a
// file-system path, or nullopt for other URLs. Keeps a trailing "/".
std::optional<std::string> FileSystemRepresentationOfURL(std::string_view url);

// The URL's file-system representation (at most 1024 bytes, else false)
// tested with ItemExistsAtPath, as a directory when the URL's path ends
// with "/".
bool ItemExistsAtURL(std::string_view url);

// The file URL's path in POSIX style (no trailing "/" except for the root),
// or nullopt for a URL that names no file.
std::optional<std::string> CopyFileObjectIdentifierAtURL(std::string_view url);
