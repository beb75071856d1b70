#include "orbitd/Sources/Daemon/OrbitdFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "platform/core/TrustedFile.h"

namespace orbitd::util {
namespace {

// The protection class of a file that stays readable while the device is
// locked.
constexpr int kProtectionClassD = 4;

// Without protection classes every file reads as class D.
int protectionClassOf(int /*fd*/) { return kProtectionClassD; }

// Makes a finished rename durable. A file system that cannot sync a
// directory (EINVAL) has nothing to sync.
bool syncDirectoryOf(const std::string& path) {
  std::filesystem::path directory = std::filesystem::path(path).parent_path();
  if (directory.empty()) directory = ".";
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return synced;
}

}  // namespace

FILE* createPrivateFile(const std::string& path, mode_t mode) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return nullptr;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return nullptr;
  // The umask may have taken bits away; the mode is what the caller asked.
  if (::fchmod(fd, mode) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = error;
    return nullptr;
  }
  FILE* file = ::fdopen(fd, "wb+");
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = error;
  }
  return file;
}

platform::FileRead readRegularFile(const std::string& path, size_t maxBytes) {
  // The folder is the one the configuration names; only the file's own
  // name is taken without following a link.
  const std::filesystem::path file(path);
  std::filesystem::path directory = file.parent_path();
  if (directory.empty()) directory = ".";
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    platform::FileRead failed;
    failed.status = error == ENOENT || error == ENOTDIR ? platform::ReadStatus::Missing : platform::ReadStatus::Failed;
    failed.error = std::string("open: ") + std::strerror(error);
    return failed;
  }
  platform::FileRead read = platform::readFileAt(fd, file.filename().string(), maxBytes);
  ::close(fd);
  return read;
}

bool readFileIntoVector(const char* path, std::vector<uint8_t>& out, size_t maxBytes) {
  const platform::FileRead read = readRegularFile(path == nullptr ? "" : path, maxBytes);
  if (!read.ok()) {
    if (read.error.rfind("open:", 0) == 0 || path == nullptr) {
      log::general().notice("readFileIntoVector,failed to open %{public}s", path == nullptr ? "(null)" : path);
    } else {
      log::general().error("readFileIntoVector,failed to read %{public}s,%{public}s", path, read.error.c_str());
    }
    return false;
  }
  out.assign(read.bytes.begin(), read.bytes.end());
  log::general().debug("readFileIntoVector,%s,size,%zu", path, out.size());
  return true;
}

void changeFileToClassD(FILE* file) {
  if (file == nullptr) {
    log::general().error("#utilFileClass,nullptr");
    return;
  }
  const int fd = ::fileno(file);
  if (fd < 0) {
    log::general().error("#utilFileClass,fileno failed,%{public}d", errno);
    return;
  }
  if (protectionClassOf(fd) == kProtectionClassD) return;
  // Setting a class is never reached here: there is none to set.
  log::general().error("#utilFileClass,set class failed,%{public}d", ENOTSUP);
}

bool writeVectorToClassDFileWithRename(const std::vector<uint8_t>& data, const std::string& path) {
  const std::string temporary = path + ".tmp";
  FILE* file = createPrivateFile(temporary, 0600);
  if (file == nullptr) {
    log::general().error("#utilWriteVector,open failed,%{public}d", errno);
    return false;
  }
  changeFileToClassD(file);
  const bool written = data.empty() || std::fwrite(data.data(), data.size(), 1, file) == 1;
  // The data must be on disk before the rename can make it the target.
  if (!written || std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) {
    log::general().error("#utilWriteVector,write failed,%{public}d", errno);
    std::fclose(file);
    return false;
  }
  if (std::fclose(file) != 0) {
    log::general().error("#utilWriteVector,close failed,%{public}d", errno);
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    log::general().error("writeVectorToClassDFileWithRename,renameFailed,%{public}s,err,%{public}d,%{public}s",
                         path.c_str(), error, std::strerror(error));
    return false;
  }
  if (!syncDirectoryOf(path)) {
    // The new content is in place; only its durability across a crash is
    // in doubt.
    log::general().error("#utilWriteVector,directory sync failed,%{public}d", errno);
  }
  log::general().debug("writeVectorToClassDFileWithRename,success,%{public}s", path.c_str());
  return true;
}

}  // namespace orbitd::util
