/*
 * Replaces a file by filling a temporary in the same directory and renaming it over the target.
 * The path version opens the parent directory and hands its descriptor to the descriptor version,
 * which does all the work relative to it. The order is fixed: write, sync, close, rename, then
 * sync the directory.
 */
#include "platform/core/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace platform {
namespace {

FileStatus errnoStatus(const std::string& what, int error) {
  return FileStatus::failure(error, what + ": " + std::strerror(error));
}

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t written = ::write(fd, data.data(), data.size());
    // A signal can interrupt the call before anything is written, so it is retried; a short write
    // just continues with the rest.
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

std::string uniqueTemporary(std::string_view name) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".tmp.%d.%012llx", static_cast<int>(::getpid()),
                static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
  return std::string(name) + suffix;
}

}  // namespace

FileStatus writeFileAtomicallyAt(int directoryFd, std::string_view nameView, std::string_view bytes,
                                  const AtomicWriteOptions& options) {
  const std::string name(nameView);
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    return FileStatus::failure(EINVAL, "no file name");
  }
  if (options.renamed) *options.renamed = false;
  const std::string fixedName = options.temporary.filename().string();
  const bool fixed = !fixedName.empty();
  std::string temporary;
  int fd = -1;
  // Only a generated name that already exists is worth another try, up to eight in all; a fixed
  // name gets one attempt.
  for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
    temporary = fixed ? fixedName : uniqueTemporary(name);
    if (fixed) ::unlinkat(directoryFd, temporary.c_str(), 0);  // a leftover of an interrupted write
    fd = ::openat(directoryFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  options.mode & 07777);
    if (fd < 0 && (errno != EEXIST || fixed)) break;
  }
  if (fd < 0) return errnoStatus("cannot create " + temporary, errno);

  auto abandon = [&](const std::string& what) {
    // Saved first, because close and unlinkat may overwrite errno.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    ::unlinkat(directoryFd, temporary.c_str(), 0);
    return errnoStatus(what, error);
  };
  // The mode given to openat is cut by the umask, so the exact bits are set here.
  if (::fchmod(fd, options.mode & 07777) != 0) return abandon("fchmod");
  if (!writeAll(fd, bytes)) return abandon("write");
  // The data must reach the disk before the rename, or a crash could leave the new name on
  // incomplete content.
  if (::fsync(fd) != 0) return abandon("fsync");
  const int closing = fd;
  // Cleared before closing so that abandon() cannot close the number again, which another thread
  // may have reused by then.
  fd = -1;
  if (::close(closing) != 0) return abandon("close");
  if (::renameat(directoryFd, temporary.c_str(), directoryFd, name.c_str()) != 0) return abandon("rename");
  if (options.renamed) *options.renamed = true;

  // Make the rename itself durable.
  if (::fsync(directoryFd) != 0 && errno != EINVAL) return errnoStatus("fsync directory", errno);
  return FileStatus{};
}

std::string writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                const AtomicWriteOptions& options) {
  if (target.empty() || !target.has_filename()) return "no file name";
  std::filesystem::path directory = target.parent_path();
  // A bare name such as "a.txt" has an empty parent path, which open() would reject.
  if (directory.empty()) directory = ".";
  const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return errnoStatus("open directory " + directory.string(), errno).text;
  FileStatus status = writeFileAtomicallyAt(dirFd, target.filename().string(), bytes, options);
  ::close(dirFd);
  return status.text;
}

}  // namespace platform
