/*
 * Works on the entries of one directory through an open descriptor and plain names, so the
 * operations stay with that directory even when its path is renamed. The ways to open a directory
 * all end in adopt(), which examines the opened descriptor before the object is handed out. A
 * refused object keeps the reason in fStatus, and its operations answer with that before doing
 * anything else. Those that take a name accept a single path component, and system errors are
 * reported with the operation and the path.
 */
#include "platform/core/SafeDirectory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/core/AtomicFile.h"

namespace platform {
namespace {

// O_NOFOLLOW applies to the last component of a path, which for the openat calls here is the whole
// name. O_NOCTTY keeps a terminal found at the name from becoming the controlling one.
constexpr int kNoFollow = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

// A slash or ".." would lead out of the directory. An embedded NUL would end the name early at
// c_str(), so that a, NUL, b would act on "a".
bool isFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// `reason` replaces the system's text for the errno. It is copied into the status, so the c_str()
// of a temporary will do.
FileStatus failure(int error, const std::string& what, const std::filesystem::path& file,
                   const char* reason = nullptr) {
  return FileStatus::failure(error, what + " " + file.string() + ": " + (reason ? reason : std::strerror(error)));
}

FileStatus linkRefused(const std::string& what, const std::filesystem::path& file) {
  return failure(ELOOP, what, file, "refused, a symbolic link");
}

// The entry itself (lstat): nullopt when missing or unreadable, errno set.
std::optional<struct stat> entry(int directoryFd, const std::string& name) {
  struct stat info {};
  if (::fstatat(directoryFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return info;
}

// False as well when the entry is missing or unreadable. The lookup can change errno, so callers
// save the error they mean to report first.
bool isLink(int directoryFd, const std::string& name) {
  auto info = entry(directoryFd, name);
  return info && S_ISLNK(info->st_mode);
}

// An existing file is ours to write or re-mode: a regular file of the
// effective user that no other name shares (a planted hard link).
FileStatus checkOwnFile(int fd, const std::string& what, const std::filesystem::path& file) {
  // Looks at the open descriptor, not the name, so the file examined is the one then changed even
  // if the name is given to another file meanwhile.
  struct stat info {};
  if (::fstat(fd, &info) != 0) return failure(errno, what, file);
  if (!S_ISREG(info.st_mode)) return failure(EINVAL, what, file, "not a regular file");
  if (info.st_uid != ::geteuid()) {
    return failure(EPERM, what, file, ("owner " + std::to_string(info.st_uid) + " is not " +
                                       std::to_string(::geteuid())).c_str());
  }
  // A count of 0, a file unlinked since it was opened, is refused too.
  if (info.st_nlink != 1) return failure(EPERM, what, file, "refused, a file with other links");
  return {};
}

}  // namespace

SafeDirectory::SafeDirectory(int fd, std::filesystem::path path)
    : fFd(fd), fPath(std::move(path)), fStatus() {}

SafeDirectory::SafeDirectory(FileStatus failure) : fStatus(std::move(failure)) {}

SafeDirectory::SafeDirectory(SafeDirectory&& other) noexcept
    : fFd(std::exchange(other.fFd, -1)), fPath(std::move(other.fPath)), fStatus(std::move(other.fStatus)) {}

SafeDirectory& SafeDirectory::operator=(SafeDirectory&& other) noexcept {
  // Without this test a self-move would close the descriptor the object is meant to keep.
  if (this != &other) {
    if (fFd >= 0) ::close(fFd);
    fFd = std::exchange(other.fFd, -1);
    fPath = std::move(other.fPath);
    fStatus = std::move(other.fStatus);
  }
  return *this;
}

SafeDirectory::~SafeDirectory() {
  if (fFd >= 0) ::close(fFd);
}

// Takes ownership of `fd` and judges what it refers to, so a swap of the path after the open has
// no effect. `newMode` is given for a directory just created: it receives that mode in place of
// the check for write bits.
SafeDirectory SafeDirectory::adopt(int fd, std::filesystem::path path, const DirectoryTrust& trust,
                                   std::optional<mode_t> newMode) {
  SafeDirectory directory(fd, std::move(path));  // closes fd on every refusal below
  const std::filesystem::path& where = directory.fPath;
  struct stat info {};
  if (::fstat(fd, &info) != 0) return SafeDirectory(failure(errno, "open directory", where));
  if (!S_ISDIR(info.st_mode)) return SafeDirectory(failure(ENOTDIR, "open directory", where));
  const uid_t owner = trust.owner.value_or(::geteuid());
  // Root is accepted beside the expected owner, by default the effective user: with owner 1000,
  // uids 0 and 1000 pass and 1001 is refused.
  if (!trust.anyOwner && info.st_uid != 0 && info.st_uid != owner) {
    const std::string reason = "owner " + std::to_string(info.st_uid) + " is not " + std::to_string(owner);
    return SafeDirectory(failure(EPERM, "open directory", where, reason.c_str()));
  }
  if (newMode) {
    // Ours and new: the mode asked, whatever the umask made of it.
    if (::fchmod(fd, *newMode & 07777) != 0) return SafeDirectory(failure(errno, "chmod directory", where));
  } else if (!trust.writableByOthers && (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return SafeDirectory(failure(EPERM, "open directory", where, "writable by group or others"));
  }
  return directory;
}

SafeDirectory SafeDirectory::open(const std::filesystem::path& path, const DirectoryTrust& trust) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | kNoFollow);
  if (fd < 0) {
    // Saved because lstat may change errno. A link can show up as ENOTDIR instead of ELOOP when
    // O_DIRECTORY is set, so the entry itself is looked at to name the cause.
    const int error = errno;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      return SafeDirectory(linkRefused("open directory", path));
    }
    return SafeDirectory(failure(error, "open directory", path));
  }
  return adopt(fd, path, trust, std::nullopt);
}

SafeDirectory SafeDirectory::openSubdirectory(std::string_view nameView, const DirectoryTrust& trust) const {
  const std::string name(nameView);
  // The joined path labels the new object and its errors; the open itself goes through fFd and the
  // name.
  const std::filesystem::path where = fPath / name;
  if (!ok()) return SafeDirectory(fStatus);
  if (!isFileName(name)) return SafeDirectory(failure(EINVAL, "open directory", where, "not a file name"));
  const int fd = ::openat(fFd, name.c_str(), O_RDONLY | O_DIRECTORY | kNoFollow);
  if (fd < 0) {
    const int error = errno;
    if (isLink(fFd, name)) return SafeDirectory(linkRefused("open directory", where));
    return SafeDirectory(failure(error, "open directory", where));
  }
  return adopt(fd, where, trust, std::nullopt);
}

SafeDirectory SafeDirectory::makeSubdirectory(std::string_view nameView, mode_t mode,
                                              const DirectoryTrust& trust) const {
  const std::string name(nameView);
  const std::filesystem::path where = fPath / name;
  if (!ok()) return SafeDirectory(fStatus);
  if (!isFileName(name)) return SafeDirectory(failure(EINVAL, "create directory", where, "not a file name"));
  // The umask may cut the mode, 0770 under 022 becoming 0750, until adopt() sets it in full.
  const bool created = ::mkdirat(fFd, name.c_str(), mode & 07777) == 0;
  // EEXIST is not a failure: the existing entry is opened and examined like any other.
  if (!created && errno != EEXIST) return SafeDirectory(failure(errno, "create directory", where));
  // mkdirat returns no descriptor, so the name is opened in a second step, and adopt() judges
  // whatever stands there by then.
  const int fd = ::openat(fFd, name.c_str(), O_RDONLY | O_DIRECTORY | kNoFollow);
  if (fd < 0) {
    const int error = errno;
    if (isLink(fFd, name)) return SafeDirectory(linkRefused("open directory", where));
    return SafeDirectory(failure(error, "open directory", where));
  }
  // A directory that was already there keeps its mode and has to pass the check for write bits
  // instead.
  return adopt(fd, where, trust, created ? std::optional<mode_t>(mode) : std::nullopt);
}

OpenFile SafeDirectory::create(std::string_view nameView, mode_t mode) const {
  const std::string name(nameView);
  const std::filesystem::path where = fPath / name;
  if (!ok()) return OpenFile(fStatus);
  if (!isFileName(name)) return OpenFile(failure(EINVAL, "create", where, "not a file name"));
  // O_EXCL fails when anything has the name, a link included, so success means the file is new.
  const int fd = ::openat(fFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | kNoFollow, mode & 07777);
  if (fd < 0) {
    const int error = errno;
    if (error == EEXIST && isLink(fFd, name)) return OpenFile(linkRefused("create", where));
    return OpenFile(failure(error, "create", where));
  }
  OpenFile file(fd, where.string());
  // Sets the bits the umask may have removed. If that fails the new file is removed again, since a
  // retry would otherwise meet EEXIST.
  if (::fchmod(fd, mode & 07777) != 0) {
    const int error = errno;
    ::unlinkat(fFd, name.c_str(), 0);
    return OpenFile(failure(error, "chmod", where));
  }
  return file;
}

OpenFile SafeDirectory::openForWriting(std::string_view nameView, WriteMode writeMode, mode_t mode) const {
  const std::string name(nameView);
  const std::filesystem::path where = fPath / name;
  if (!ok()) return OpenFile(fStatus);
  if (!isFileName(name)) return OpenFile(failure(EINVAL, "open", where, "not a file name"));
  // O_NONBLOCK: a FIFO planted at the name cannot block the open.
  const int flags = O_WRONLY | O_NONBLOCK | kNoFollow | (writeMode == WriteMode::Append ? O_APPEND : 0);
  bool created = false;
  int fd = -1;
  // Opening and creating are separate calls so that `created` is known: an existing file must pass
  // the ownership check below. ENOENT leads to an exclusive create, and EEXIST from that to
  // another open. The bound of four rounds ends the loop for a name that keeps appearing and
  // vanishing.
  for (int attempt = 0; fd < 0 && attempt < 4; ++attempt) {
    fd = ::openat(fFd, name.c_str(), flags);
    if (fd >= 0 || errno != ENOENT) break;
    fd = ::openat(fFd, name.c_str(), flags | O_CREAT | O_EXCL, mode & 07777);
    created = fd >= 0;
    if (fd < 0 && errno != EEXIST) break;  // EEXIST: another writer won the race
  }
  if (fd < 0) {
    const int error = errno;
    if (isLink(fFd, name)) return OpenFile(linkRefused("open", where));
    return OpenFile(failure(error, "open", where));
  }
  // Owns the descriptor from here on, so the refusals below close it.
  OpenFile file(fd, where.string());
  if (!created) {
    if (FileStatus problem = checkOwnFile(fd, "open", where); !problem.ok()) return OpenFile(std::move(problem));
  }
  // Applies to an existing file as well, so the file has the requested mode whether or not it was
  // created here.
  if (::fchmod(fd, mode & 07777) != 0) return OpenFile(failure(errno, "chmod", where));
  // Non-blocking mode was needed for the open alone. Masking the current flags keeps O_APPEND.
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) return OpenFile(failure(errno, "open", where));
  // Waits until the checks have passed: O_TRUNC in the open would empty a file that is then
  // refused. A file created here is already empty.
  if (writeMode == WriteMode::Truncate && !created && ::ftruncate(fd, 0) != 0) {
    return OpenFile(failure(errno, "truncate", where));
  }
  return file;
}

FileStatus SafeDirectory::replace(std::string_view nameView, std::string_view bytes, mode_t mode,
                                  bool* renamed) const {
  // Cleared before the early returns, so the caller's flag is set to a known value on those paths
  // too.
  if (renamed) *renamed = false;
  const std::string name(nameView);
  const std::filesystem::path where = fPath / name;
  if (!ok()) return fStatus;
  if (!isFileName(name)) return failure(EINVAL, "replace", where, "not a file name");
  if (isLink(fFd, name)) return linkRefused("replace", where);
  FileStatus status = writeFileAtomicallyAt(fFd, name, bytes, {.mode = mode, .temporary = {}, .renamed = renamed});
  // The callee gets just the bare name, so the full path is put in front of its text; the error
  // number stays as it was.
  if (!status.ok()) status.text = "replace " + where.string() + ": " + status.text;
  return status;
}

FileRead SafeDirectory::read(std::string_view name, size_t maxBytes) const {
  FileRead result;
  if (!ok()) {
    result.error = fStatus.text;
  } else if (!isFileName(name)) {
    result.error = "not a file name";
  } else {
    result = readFileAt(fFd, name, maxBytes);
  }
  return result;
}

FileStatus SafeDirectory::rename(std::string_view fromView, std::string_view toView) const {
  const std::string from(fromView);
  const std::string to(toView);
  const std::filesystem::path where = fPath / from;
  if (!ok()) return fStatus;
  if (!isFileName(from) || !isFileName(to)) return failure(EINVAL, "rename", where, "not a file name");
  // The lookup does not follow a link, so the type tested is that of the entry renameat would
  // move.
  auto source = entry(fFd, from);
  if (!source) return failure(errno, "rename", where);
  if (S_ISLNK(source->st_mode)) return linkRefused("rename", where);
  if (!S_ISREG(source->st_mode)) return failure(EINVAL, "rename", where, "not a regular file");
  // No target is the simple case. An existing file that is neither a link nor a directory is
  // replaced by renameat in one step.
  if (auto target = entry(fFd, to)) {
    if (S_ISLNK(target->st_mode)) return linkRefused("rename to", fPath / to);
    if (S_ISDIR(target->st_mode)) return failure(EISDIR, "rename to", fPath / to);
  }
  if (::renameat(fFd, from.c_str(), fFd, to.c_str()) != 0) return failure(errno, "rename", where);
  return {};
}

FileStatus SafeDirectory::remove(std::string_view nameView) const {
  const std::string name(nameView);
  const std::filesystem::path where = fPath / name;
  if (!ok()) return fStatus;
  if (!isFileName(name)) return failure(EINVAL, "remove", where, "not a file name");
  auto info = entry(fFd, name);
  if (!info) return failure(errno, "remove", where);
  if (S_ISLNK(info->st_mode)) return linkRefused("remove", where);
  // Tested beforehand for a uniform EISDIR, as unlinkat on a directory gives EPERM on some
  // systems.
  if (S_ISDIR(info->st_mode)) return failure(EISDIR, "remove", where);
  if (::unlinkat(fFd, name.c_str(), 0) != 0) return failure(errno, "remove", where);
  return {};
}

FileStatus SafeDirectory::chmod(std::string_view nameView, mode_t mode) const {
  const std::string name(nameView);
  const std::filesystem::path where = fPath / name;
  if (!ok()) return fStatus;
  if (!isFileName(name)) return failure(EINVAL, "chmod", where, "not a file name");
  // The file is opened so that the check and the change below act on the same one, whatever
  // happens to the name. O_NONBLOCK keeps a FIFO from stalling the open.
  const int fd = ::openat(fFd, name.c_str(), O_RDONLY | O_NONBLOCK | kNoFollow);
  if (fd < 0) {
    const int error = errno;
    if (isLink(fFd, name)) return linkRefused("chmod", where);
    return failure(error, "chmod", where);
  }
  // Held just to close the descriptor on the returns below.
  OpenFile file(fd, where.string());
  if (FileStatus problem = checkOwnFile(fd, "chmod", where); !problem.ok()) return problem;
  if (::fchmod(fd, mode & 07777) != 0) return failure(errno, "chmod", where);
  return {};
}

DirectoryListing SafeDirectory::list() const {
  DirectoryListing listing;
  if (!ok()) {
    listing.status = fStatus;
    return listing;
  }
  // A descriptor of its own: closedir closes it, and reading moves its offset.
  const int fd = ::openat(fFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* stream = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (stream == nullptr) {
    listing.status = failure(errno, "list", fPath);
    // fdopendir takes the descriptor over when it succeeds, so after a failure it still has to be
    // closed here.
    if (fd >= 0) ::close(fd);
    return listing;
  }
  // readdir returns null both at the end and on an error, and errno alone tells them apart. It is
  // cleared before each call because storing a name in between may set it.
  errno = 0;
  while (dirent* item = ::readdir(stream)) {
    std::string_view name = item->d_name;
    if (name != "." && name != "..") listing.names.emplace_back(name);
    errno = 0;
  }
  // Read before closedir, which may change errno. Names gathered before the failure stay in the
  // listing, so callers must look at the status.
  if (errno != 0) listing.status = failure(errno, "list", fPath);
  ::closedir(stream);
  // readdir promises no order; sorting gives the same list for the same entries.
  std::sort(listing.names.begin(), listing.names.end());
  return listing;
}

}  // namespace platform
