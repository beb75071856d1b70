#include "platform/core/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace platform {
namespace {

std::string errnoText(const std::string& what, int error) { return what + ": " + std::strerror(error); }

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

std::filesystem::path uniqueTemporary(const std::filesystem::path& target) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".tmp.%d.%012llx", static_cast<int>(::getpid()),
                static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
  std::filesystem::path temporary = target;
  temporary += suffix;
  return temporary;
}

}  // namespace

std::string writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                const AtomicWriteOptions& options) {
  if (target.empty() || !target.has_filename()) return "no file name";
  const bool fixed = !options.temporary.empty();
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
    temporary = fixed ? options.temporary : uniqueTemporary(target);
    if (fixed) ::unlink(temporary.c_str());  // a leftover of an interrupted write
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.mode & 07777);
    if (fd < 0 && (errno != EEXIST || fixed)) break;
  }
  if (fd < 0) return errnoText("cannot create " + temporary.string(), errno);

  auto abandon = [&](const std::string& what) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    return errnoText(what, error);
  };
  if (::fchmod(fd, options.mode & 07777) != 0) return abandon("fchmod");
  if (!writeAll(fd, bytes)) return abandon("write");
  if (::fsync(fd) != 0) return abandon("fsync");
  const int closing = fd;
  fd = -1;
  if (::close(closing) != 0) return abandon("close");
  if (::rename(temporary.c_str(), target.c_str()) != 0) return abandon("rename");

  // Make the rename itself durable.
  std::filesystem::path directory = target.parent_path();
  if (directory.empty()) directory = ".";
  int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return errnoText("open directory", errno);
  const int synced = ::fsync(dirFd);
  const int error = errno;
  ::close(dirFd);
  if (synced != 0 && error != EINVAL) return errnoText("fsync directory", error);
  return {};
}

}  // namespace platform
