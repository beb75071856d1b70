/*
 * Reads a whole file through the platform's size-limited reader and turns its status into an errno
 * value and, on request, a text.
 */
#include "services/hitchtrace/Platform/InputFile.h"

#include <cerrno>

#include "platform/core/TrustedFile.h"

namespace hitchtrace {

std::optional<std::string> readInputFile(const std::filesystem::path& path, size_t maxBytes, int& err,
                                         std::string* why) {
  platform::FileRead read = platform::readFile(path, maxBytes);
  if (read.ok()) {
    err = 0;
    return std::move(read.bytes);
  }
  switch (read.status) {
    case platform::ReadStatus::Missing: err = ENOENT; break;
    case platform::ReadStatus::TooLarge: err = EFBIG; break;
    // Whatever has no errno value of its own here is reported as EINVAL.
    default: err = EINVAL; break;
  }
  if (why) *why = path.string() + ": " + read.error;
  return std::nullopt;
}

}  // namespace hitchtrace
