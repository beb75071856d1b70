#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// File helpers of this library (internal).
namespace platform::system::detail {

// Writes `data` to a temporary file beside `target`, fsyncs it, renames it
// over `target` and fsyncs the directory: `target` holds the old or the new
// content, never a mix. On failure the temporary file is removed and
// `error` says why.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view data,
                         std::string& error);

enum class ReadStatus { kOk, kMissing, kUntrusted, kTooLarge, kFailed };

// Reads a configuration file that is trusted only when it is a regular file
// owned by root (or by the effective user when not running as root) and not
// writable by group or others. The checks are made on the open descriptor,
// so the file checked is the file read.
ReadStatus readTrustedFile(const std::filesystem::path& file, size_t maxBytes,
                           std::string& content, std::string& error);

}  // namespace platform::system::detail
