#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/Value.h"

// The font files' property lists: read in either encoding (JSON or binary,
// platform/core/PropertyList.h), written in the binary form atomically, so a
// reader never sees half a file. Safe from any thread.
namespace platform::fonts {

struct PlistRead {
  bool exists = false;  // false: no file at the path (not an error)
  Value value;          // null unless read
  std::string error;    // why it could not be read or decoded ("" when fine)
};

PlistRead readPlistFile(const std::filesystem::path& file);
// "" on success, else why nothing was written; `errorCode`, when given, is
// then set to the errno of the failure (EINVAL for a value with no binary
// form), and to 0 on success.
std::string writeBinaryPlistFile(const std::filesystem::path& file, const Value& value, int* errorCode = nullptr);

}  // namespace platform::fonts
