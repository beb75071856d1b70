/*
 * Splits a path into directory and file name, opens the directory, and reads the file relative to
 * that descriptor within the caller's size limit.
 */
#include "statistics/tallyrunner/Platform/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/TrustedFile.h"

namespace tallyrunner {

std::optional<std::string> readRegularFile(const std::filesystem::path& path, size_t maxBytes, std::string* why) {
  auto fail = [&](const std::string& reason) -> std::optional<std::string> {
    if (why) *why = reason;
    return std::nullopt;
  };
  const std::filesystem::path name = path.filename();
  // A path ending in a slash has an empty file name and is refused here, before anything is
  // opened.
  if (name.empty() || name == "." || name == "..") return fail("not a file name");
  std::filesystem::path parent = path.parent_path();
  // A bare name such as "model.json" has no parent, and open() fails on an empty path.
  if (parent.empty()) parent = ".";
  int directory = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return fail(std::string("open: ") + std::strerror(errno));
  platform::FileRead read = platform::readFileAt(directory, name.string(), maxBytes);
  ::close(directory);
  if (!read.ok()) return fail(read.error);
  return std::move(read.bytes);
}

}  // namespace tallyrunner
