#include "platform/system/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace platform::system::detail {
namespace {

std::string errnoText(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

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

}  // namespace

bool writeFileAtomically(const std::filesystem::path& target, std::string_view data,
                         std::string& error) {
  // A unique temporary name, so concurrent writers never share one.
  std::random_device device;
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".tmp.%d.%08x", static_cast<int>(::getpid()), device());
  std::filesystem::path temporary = target;
  temporary += suffix;

  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = errnoText("open", errno);
    return false;
  }
  if (!writeAll(fd, data) || ::fsync(fd) != 0) {
    error = errnoText("write", errno);
    ::close(fd);
    ::unlink(temporary.c_str());
    return false;
  }
  if (::close(fd) != 0) {
    error = errnoText("close", errno);
    ::unlink(temporary.c_str());
    return false;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    error = errnoText("rename", errno);
    ::unlink(temporary.c_str());
    return false;
  }
  std::filesystem::path directory = target.parent_path();
  if (directory.empty()) directory = ".";
  int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

ReadStatus readTrustedFile(const std::filesystem::path& file, size_t maxBytes,
                           std::string& content, std::string& error) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int e = errno;
    error = errnoText("open", e);
    return e == ENOENT || e == ENOTDIR ? ReadStatus::kMissing : ReadStatus::kFailed;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = errnoText("fstat", errno);
    ::close(fd);
    return ReadStatus::kFailed;
  }
  const uid_t self = ::geteuid();
  if (!S_ISREG(info.st_mode)) {
    error = "not a regular file";
    ::close(fd);
    return ReadStatus::kUntrusted;
  }
  if (info.st_uid != 0 && info.st_uid != self) {
    error = "owner " + std::to_string(info.st_uid) + " is not root";
    ::close(fd);
    return ReadStatus::kUntrusted;
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    error = "writable by group or others";
    ::close(fd);
    return ReadStatus::kUntrusted;
  }
  if (static_cast<uint64_t>(info.st_size) > maxBytes) {
    error = "larger than " + std::to_string(maxBytes) + " bytes";
    ::close(fd);
    return ReadStatus::kTooLarge;
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errnoText("read", errno);
      ::close(fd);
      return ReadStatus::kFailed;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > maxBytes) {
      error = "larger than " + std::to_string(maxBytes) + " bytes";
      ::close(fd);
      return ReadStatus::kTooLarge;
    }
  }
  ::close(fd);
  content = std::move(text);
  return ReadStatus::kOk;
}

}  // namespace platform::system::detail
