#include "services/hitchtrace/Sources/StagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

namespace hitchtrace {

namespace {

// Why a file at the target is refused, or empty when it is a regular file.
std::string refusal(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return {};
  if (S_ISLNK(info.st_mode)) return std::strerror(ELOOP);
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  return "not a regular file";
}

// Copies the whole of `from` into `to`, both positioned at their start.
int copyAll(int from, int to) {
  for (;;) {
    ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, size_t(1) << 30, 0);
    if (n == 0) return 0;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return errno;
    break;  // not between these files: copy by hand from where it stopped
  }
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(to, buffer + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return errno;
      done += w;
    }
  }
}

}  // namespace

std::unique_ptr<StagedFile> StagedFile::copyOf(const std::string& path, std::string& reason) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) {
    reason = std::strerror(errno);
    return nullptr;
  }
  return create(real.get(), true, 0, reason);
}

StagedFile::StagedFile(int directoryFd, std::string name, int fd, std::string temporaryName)
    : fDirectoryFd(directoryFd), fName(std::move(name)), fFd(fd), fTemporaryName(std::move(temporaryName)) {}

StagedFile::~StagedFile() {
  discard();
  ::close(fFd);
  ::close(fDirectoryFd);
}

void StagedFile::discard() {
  if (fCommitted || fTemporaryName.empty()) return;
  ::unlinkat(fDirectoryFd, fTemporaryName.c_str(), 0);
  fTemporaryName.clear();
}

std::unique_ptr<StagedFile> StagedFile::create(const std::string& path, bool copyCurrent, mode_t mode,
                                               std::string& reason) {
  const std::filesystem::path target(path);
  const std::string name = target.filename().string();
  if (name.empty() || name == "." || name == "..") {
    reason = std::strerror(EISDIR);
    return nullptr;
  }
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  // The folder is the one the caller named, links on the way included.
  int directoryFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directoryFd < 0) {
    reason = std::strerror(errno);
    return nullptr;
  }
  auto fail = [&](std::string why) {
    reason = std::move(why);
    ::close(directoryFd);
    return nullptr;
  };
  int current = -1;
  struct stat info {};
  if (::fstatat(directoryFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (std::string refused = refusal(info); !refused.empty()) return fail(refused);
    if (copyCurrent) {
      current = ::openat(directoryFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (current < 0) return fail(std::strerror(errno));
      // Checked again on what was opened: the name may have changed since.
      if (::fstat(current, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(current);
        return fail(refusal(info).empty() ? "not a regular file" : refusal(info));
      }
    }
  } else if (errno != ENOENT || copyCurrent) {
    return fail(std::strerror(errno));
  }

  std::string temporaryName;
  int fd = ::openat(directoryFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // No unnamed files here: a hidden name of this writer's own beside the target.
    std::random_device random;
    temporaryName = "." + name + ".staged." + std::to_string(::getpid()) + "." + std::to_string(random());
    fd = ::openat(directoryFd, temporaryName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      const int error = errno;
      if (current >= 0) ::close(current);
      return fail(std::strerror(error));
    }
  }
  std::unique_ptr<StagedFile> staged(new StagedFile(directoryFd, name, fd, std::move(temporaryName)));
  int error = 0;
  if (copyCurrent) {
    error = copyAll(current, fd);
    ::close(current);
    if (error == 0 && ::fchmod(fd, info.st_mode & 07777) != 0) error = errno;
    // The owner only where this process may give it; the copy is the
    // process's own otherwise.
    if (error == 0 && ::fchown(fd, info.st_uid, info.st_gid) != 0 && errno != EPERM) error = errno;
    if (error == 0 && ::lseek(fd, 0, SEEK_END) < 0) error = errno;
  } else if (::fchmod(fd, mode & 07777) != 0) {
    error = errno;
  }
  if (error != 0) {
    reason = std::strerror(error);
    return nullptr;
  }
  return staged;
}

int StagedFile::commit() {
  if (fCommitted) return 0;
  if (::fsync(fFd) != 0) return errno;
  if (fTemporaryName.empty()) {
    // Named only now, under a hidden name of its own, then renamed.
    std::random_device random;
    std::string name = "." + fName + ".staged." + std::to_string(::getpid()) + "." + std::to_string(random());
    const std::string self = "/proc/self/fd/" + std::to_string(fFd);
    if (::linkat(AT_FDCWD, self.c_str(), fDirectoryFd, name.c_str(), AT_SYMLINK_FOLLOW) != 0) return errno;
    fTemporaryName = std::move(name);
  }
  if (::renameat(fDirectoryFd, fTemporaryName.c_str(), fDirectoryFd, fName.c_str()) != 0) return errno;
  fCommitted = true;
  ::fsync(fDirectoryFd);
  return 0;
}

}  // namespace hitchtrace
