#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/extensionhost/ExtensionContext.h"

// The diagnostic-extension framework's side of an extension, as this system's
// stand-in: the attachment item and the provider class whose file listing
// extensions build on.
namespace faultplug {

// One file handed to the diagnostics request: a path and its modification
// time. The file need not exist (a companion log that may be missing).
struct YHAttachmentItem {
  std::filesystem::path path;
  std::filesystem::file_time_type modificationDate{};

  // An item for a path; the date is read from the file when it exists.
  static YHAttachmentItem attachmentWithPath(const std::filesystem::path& path);
  bool operator==(const YHAttachmentItem& other) const { return path == other.path; }
};

// The provider an extension's principal class derives from: the protocol the
// extension host finds on the principal. Stateless; safe from any thread.
class YHExtensionProvider : public platform::extensionhost::PrincipalObject {
 public:

  // The regular files directly inside `directory` whose names match
  // `pattern` (a regular expression over the whole name, case-insensitive,
  // of literal characters, ".", "*" and "\" escapes; empty: every file) and
  // not `excludingPattern`, sorted
  // by modification date ascending (ties by name). Symbolic links, folders
  // and other special files are left out. A missing or unreadable folder,
  // or one reached through a symbolic link anywhere on its path (the folder
  // or any folder above it, below the system root), gives an empty list.
  std::vector<YHAttachmentItem> filesInDir(const std::filesystem::path& directory,
                                           const std::string& pattern,
                                           const std::string& excludingPattern) const;

  // What the framework asks for: the attachments of one diagnostics request.
  virtual std::vector<YHAttachmentItem> attachmentsForParameters(const platform::Dictionary& parameters) = 0;
};

}  // namespace faultplug
