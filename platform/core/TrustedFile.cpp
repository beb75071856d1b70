/*
 * Reads whole regular files up to a size limit, from a path, from a name inside an open directory
 * or from a descriptor, and can first check owner and mode. The public readers all end in
 * readOpen, which does the type and size checks on the descriptor itself. Those that open the file
 * hold it in an Fd, which closes it on every return; readOpenFile leaves the caller's descriptor
 * open. Errors come back as a FileRead with a status and a text.
 */
#include "platform/core/TrustedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/log/Log.h"

namespace platform {
namespace {

const log::Handle& filesLog() { return log::handle("com.lumaro.platform", "files"); }

// Sole owner of a descriptor. It may hold -1 from a failed open, which the destructor skips;
// copying is deleted because two owners would close the same number twice.
class Fd {
 public:
  explicit Fd(int fd) : fFd(fd) {}
  ~Fd() {
    if (fFd >= 0) ::close(fFd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fFd; }

 private:
  int fFd;
};

FileRead failure(ReadStatus status, std::string error) {
  FileRead result;
  result.status = status;
  result.error = std::move(error);
  return result;
}

FileRead readOpen(int fd, size_t maxBytes) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return failure(ReadStatus::Failed, std::string("fstat: ") + std::strerror(errno));
  // An open with O_NONBLOCK can succeed on a FIFO or a device; this turns it down before anything
  // is read.
  if (!S_ISREG(info.st_mode)) return failure(ReadStatus::Failed, "not a regular file");
  if (static_cast<uint64_t>(info.st_size) > maxBytes) {
    return failure(ReadStatus::TooLarge, "larger than " + std::to_string(maxBytes) + " bytes");
  }
  FileRead result;
  result.bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A signal interrupted the read before any data arrived, so it is simply repeated.
      if (errno == EINTR) continue;
      return failure(ReadStatus::Failed, std::string("read: ") + std::strerror(errno));
    }
    // The subtraction below cannot wrap, because the bytes held never exceed maxBytes. With a
    // limit of 100 and 90 bytes held, a read of 20 exceeds the 10 left and gives TooLarge, without
    // the partial content.
    if (n == 0) break;
    // The file may grow while it is read.
    if (static_cast<size_t>(n) > maxBytes - result.bytes.size()) {
      return failure(ReadStatus::TooLarge, "larger than " + std::to_string(maxBytes) + " bytes");
    }
    result.bytes.append(buffer, static_cast<size_t>(n));
  }
  result.status = ReadStatus::Ok;
  return result;
}

// O_NONBLOCK so that a FIFO planted in place of the file cannot block us.
int openForReading(const std::filesystem::path& file, FileRead& failed) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    // Saved first, since building the message may change errno.
    const int error = errno;
    failed = failure(error == ENOENT || error == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed,
                     std::string("open: ") + std::strerror(error));
  }
  return fd;
}

}  // namespace

uid_t trustedOwner() { return ::geteuid(); }

std::string trustProblem(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::string("fstat: ") + std::strerror(errno);
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  if (info.st_uid != 0 && info.st_uid != trustedOwner()) {
    return "owner " + std::to_string(info.st_uid) + " is not root";
  }
  // Mode 0644 has neither bit and passes; 0664 has the group write bit and is refused.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "writable by group or others";
  return {};
}

// Reading starts at the descriptor's current offset and advances it, so a caller that has already
// read from it gets only the rest.
FileRead readOpenFile(int fd, size_t maxBytes) { return readOpen(fd, maxBytes); }

FileRead readFile(const std::filesystem::path& file, size_t maxBytes) {
  FileRead failed;
  Fd fd(openForReading(file, failed));
  if (fd.get() < 0) return failed;
  return readOpen(fd.get(), maxBytes);
}

FileRead readFileAt(int directoryFd, std::string_view name, size_t maxBytes) {
  // openat needs a terminated string, which a string_view does not promise.
  const std::string file(name);
  Fd fd(::openat(directoryFd, file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  if (fd.get() < 0) {
    const int error = errno;
    // With O_NOFOLLOW, a link at the last component makes the open fail with ELOOP; it is reported
    // as Untrusted, not as an I/O failure.
    if (error == ELOOP) return failure(ReadStatus::Untrusted, "a symbolic link");
    return failure(error == ENOENT || error == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed,
                   std::string("open: ") + std::strerror(error));
  }
  return readOpen(fd.get(), maxBytes);
}

FileRead readTrustedFile(const std::filesystem::path& file, size_t maxBytes, TrustFailureLog log) {
  FileRead failed;
  Fd fd(openForReading(file, failed));
  if (fd.get() < 0) return failed;
  std::string problem = trustProblem(fd.get());
  if (!problem.empty()) {
    // Only a failed trust check is logged here; open and read errors reach the caller through the
    // result alone.
    if (log == TrustFailureLog::Error)
      filesLog().error("Ignoring untrusted file %{public}s: %{public}s", file.c_str(), problem.c_str());
    return failure(ReadStatus::Untrusted, problem);
  }
  return readOpen(fd.get(), maxBytes);
}

}  // namespace platform
