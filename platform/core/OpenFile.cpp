/*
 * Moves, writes, syncs and closes a file through one owned descriptor, reporting outcomes as
 * FileStatus. A descriptor of -1 marks an object with nothing open; write, sync and close then
 * answer the stored status.
 */
#include "platform/core/OpenFile.h"

#include <unistd.h>

#include <cstring>

namespace platform {
namespace {

FileStatus errnoStatus(const char* what, const std::string& name, int error) {
  return FileStatus::failure(error, std::string(what) + " " + name + ": " + std::strerror(error));
}

}  // namespace

OpenFile::~OpenFile() {
  if (fFd >= 0) ::close(fFd);
}

OpenFile::OpenFile(OpenFile&& other) noexcept
    : fFd(std::exchange(other.fFd, -1)), fName(std::move(other.fName)), fStatus(std::move(other.fStatus)) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  if (this != &other) {
    // The file held so far is closed without a report; call close() first to learn of a failure.
    if (fFd >= 0) ::close(fFd);
    fFd = std::exchange(other.fFd, -1);
    fName = std::move(other.fName);
    fStatus = std::move(other.fStatus);
  }
  return *this;
}

FileStatus OpenFile::write(std::string_view bytes) {
  if (fFd < 0) return fStatus;
  while (!bytes.empty()) {
    ssize_t written = ::write(fFd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errnoStatus("write", fName, errno);
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

FileStatus OpenFile::sync() {
  if (fFd < 0) return fStatus;
  if (::fsync(fFd) != 0) return errnoStatus("fsync", fName, errno);
  return {};
}

FileStatus OpenFile::close() {
  if (fFd < 0) return fStatus;
  // Given up before the close, so that after a failed one the destructor does not close the number
  // again, which may by then belong to another file.
  const int fd = std::exchange(fFd, -1);
  fStatus = FileStatus::failure(EBADF, "closed " + fName);
  if (::close(fd) != 0) return errnoStatus("close", fName, errno);
  return {};
}

int OpenFile::release() {
  fStatus = FileStatus::failure(EBADF, "released " + fName);
  return std::exchange(fFd, -1);
}

}  // namespace platform
