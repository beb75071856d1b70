#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/OpenFile.h"
#include "platform/core/TrustedFile.h"

// Files in a directory that other users may write (a log folder under a
// user's home, a shared cache), handled so that nobody else's link or file
// can redirect them.
//
// A SafeDirectory holds a descriptor of a directory opened without following
// a symbolic link at its last component and checked for its owner. Every
// operation then names a file by one path component ("app.log": no "/", not
// "." or "..") relative to that descriptor, never through a path, so a
// renamed or replaced directory on the way does not matter.
//
// Rules every operation keeps:
//   - a symbolic link at the name given is refused (ELOOP) and left as it
//     is: nothing is written, truncated, renamed, deleted or re-moded through
//     it, nor the link itself;
//   - new files are created with O_EXCL and get exactly the mode asked
//     (fchmod after creation, whatever the umask): 0600 unless told;
//   - an existing file is written or re-moded only when it is a regular
//     file of the effective user with a single link (a hard link planted to
//     another file is refused with EPERM);
//   - failures are values (FileStatus: errno and a text), never exceptions.
// The checks before a rename or an unlink leave a window in which the entry
// may be swapped; the system calls themselves act on the entry only (a link
// swapped in is renamed or removed, its target never touched).
//
// Const operations are safe to call from any thread at once; moving or
// destroying the object needs the caller's exclusion.
namespace platform {

// Which directories are accepted.
struct DirectoryTrust {
  // The owner required besides root; unset: the effective uid.
  std::optional<uid_t> owner;
  // Any owner at all (a directory whose owner is not known in advance).
  bool anyOwner = false;
  // Accept a group- or world-writable directory (a shared parent such as
  // /tmp); refused otherwise, as for trusted configuration files.
  bool writableByOthers = false;
};

enum class WriteMode {
  Append,    // O_APPEND, content kept
  Truncate,  // emptied after the checks (never with O_TRUNC before them)
};

struct DirectoryListing {
  std::vector<std::string> names;  // sorted; no "." and ".."
  FileStatus status;
  bool ok() const { return status.ok(); }
};

class SafeDirectory {
 public:
  SafeDirectory() = default;
  SafeDirectory(SafeDirectory&& other) noexcept;
  SafeDirectory& operator=(SafeDirectory&& other) noexcept;
  SafeDirectory(const SafeDirectory&) = delete;
  SafeDirectory& operator=(const SafeDirectory&) = delete;
  ~SafeDirectory();

  // Opens `path` as a directory, refusing a symbolic link as its last
  // component (links in the leading components, system paths the caller
  // chose, are followed), and checks it against `trust`. On failure the
  // result is not ok() and status() says why.
  static SafeDirectory open(const std::filesystem::path& path, const DirectoryTrust& trust = {});

  // Opens the subdirectory `name` the same way, relative to this one.
  SafeDirectory openSubdirectory(std::string_view name, const DirectoryTrust& trust = {}) const;
  // Creates the subdirectory `name` with exactly `mode` when missing (an
  // existing one keeps its mode) and opens it as openSubdirectory does, so
  // a link or another user's directory planted at the name is refused.
  SafeDirectory makeSubdirectory(std::string_view name, mode_t mode = 0700,
                                 const DirectoryTrust& trust = {}) const;

  bool ok() const { return fFd >= 0; }
  const FileStatus& status() const { return fStatus; }
  // The descriptor, for other *at calls; it stays this object's.
  int fd() const { return fFd; }
  const std::filesystem::path& path() const { return fPath; }

  // Creates a new file for writing; EEXIST when anything has the name.
  OpenFile create(std::string_view name, mode_t mode = 0600) const;
  // Opens `name` for writing, created with `mode` when missing; an existing
  // file must pass the rules above and is given `mode` as well.
  OpenFile openForWriting(std::string_view name, WriteMode writeMode = WriteMode::Append,
                          mode_t mode = 0600) const;
  // Replaces the content of `name` atomically (temporary beside it, fsync,
  // renameat, fsync of the directory): afterwards, even after a crash, the
  // file holds the old content or the new, never a mix. A failure before the
  // rename removes the temporary and leaves the old file as it was. When
  // only the directory's fsync after the rename fails, the result is a
  // failure but `*renamed` (when given) is true: the file holds the new
  // content, which a power loss may still undo.
  FileStatus replace(std::string_view name, std::string_view bytes, mode_t mode = 0600,
                     bool* renamed = nullptr) const;
  // Reads the regular file `name` of at most `maxBytes`, not through a link.
  FileRead read(std::string_view name, size_t maxBytes) const;
  // Renames `from` to `to` (a rotation): `from` must be a regular file and
  // an existing `to` is replaced unless it is a link or a directory.
  FileStatus rename(std::string_view from, std::string_view to) const;
  // Removes the file `name` (not a directory); ENOENT when missing.
  FileStatus remove(std::string_view name) const;
  // Sets the mode of the file `name`.
  FileStatus chmod(std::string_view name, mode_t mode) const;
  // The names in the directory.
  DirectoryListing list() const;

 private:
  SafeDirectory(int fd, std::filesystem::path path);
  explicit SafeDirectory(FileStatus failure);
  static SafeDirectory adopt(int fd, std::filesystem::path path, const DirectoryTrust& trust,
                             std::optional<mode_t> newMode);

  int fFd = -1;
  std::filesystem::path fPath;
  FileStatus fStatus = FileStatus::failure(EBADF, "not open");
};

}  // namespace platform
