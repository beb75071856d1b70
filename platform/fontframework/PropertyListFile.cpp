/*
 * Reads a property list into a PlistRead and writes one back in the binary form; both hand
 * failures back as text. The write encodes the whole value before it touches the file system, then
 * replaces the file relative to an open descriptor of its directory.
 */
#include "platform/fontframework/PropertyListFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/AtomicFile.h"
#include "platform/core/PropertyList.h"

namespace platform::fonts {

PlistRead readPlistFile(const std::filesystem::path& file) {
  PlistRead result;
  FileRead read = readFile(file, kMaxPropertyListFileBytes);
  if (read.status == ReadStatus::Missing) return result;
  // Set before the remaining checks, so a file that is there but cannot be read or decoded gives
  // exists = true with an error.
  result.exists = true;
  if (!read.ok()) {
    result.error = read.error;
    return result;
  }
  DecodeResult decoded = decodePropertyList(read.bytes);
  if (!decoded) {
    result.error = decoded.error;
    return result;
  }
  result.value = std::move(decoded.value);
  return result;
}

std::string writeBinaryPlistFile(const std::filesystem::path& file, const Value& value, int* errorCode) {
  if (errorCode) *errorCode = 0;
  EncodeResult encoded = encodePropertyList(value, PropertyListFormat::Binary);
  if (!encoded) {
    if (errorCode) *errorCode = EINVAL;
    return encoded.error;
  }
  std::filesystem::path directory = file.parent_path();
  // A bare name such as "a.plist" has an empty parent path, which open() would refuse.
  if (directory.empty()) directory = ".";
  const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    // Saved first, since building the message may change errno.
    const int error = errno;
    if (errorCode) *errorCode = error;
    return "open directory " + directory.string() + ": " + std::strerror(error);
  }
  FileStatus status = writeFileAtomicallyAt(dirFd, file.filename().string(), encoded.bytes);
  ::close(dirFd);
  if (errorCode) *errorCode = status.error;
  return status.text;
}

}  // namespace platform::fonts
