#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/core/OpenFile.h"

// Crash-safe replacement of a file's content.
namespace platform {

struct AtomicWriteOptions {
  // Permission bits of the new file (the umask does not apply).
  mode_t mode = 0644;
  // The temporary file to write, beside the target (only its file name is
  // used). Empty: a unique name "<target>.tmp.<pid>.<random>", so concurrent
  // writers never share one. A fixed name is for formats whose readers know
  // it; the caller then guarantees one writer at a time (a stale file of that
  // name is replaced).
  std::filesystem::path temporary;
  // Set, when given, to whether the temporary was renamed over the target;
  // see below for a failure after the rename.
  bool* renamed = nullptr;
};

// Writes `bytes` to a temporary file beside `target`, fsyncs it, renames it
// over `target` and fsyncs the directory, so after a crash at any point
// `target` holds either its old content or the new one, never a mix. The
// directory must exist. Symbolic links are not followed for the temporary.
// The result is empty on success, else says why. A failure before the
// rename removes the temporary and leaves `target` untouched. When only the
// directory's fsync after the rename fails ("fsync directory: ..."),
// `target` already holds the new content and every reader sees it, but a
// power loss may still bring the old one back; `options.renamed` tells this
// case apart, so a caller does not report data as lost that was written.
// Safe to call from any thread.
std::string writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                const AtomicWriteOptions& options = {});

// The same for the file `name` (one path component) inside the open
// directory `directoryFd`: the temporary is created beside it with O_EXCL and
// O_NOFOLLOW, renamed with renameat and the directory descriptor fsynced.
// Failures as above. The descriptor stays the caller's. Safe to call from
// any thread.
FileStatus writeFileAtomicallyAt(int directoryFd, std::string_view name, std::string_view bytes,
                                  const AtomicWriteOptions& options = {});

}  // namespace platform
