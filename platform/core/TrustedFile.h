#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// Reading files, and the trust check for configuration files.
//
// A configuration file that a daemon running as root reads must be owned by
// root and writable by nobody else: a regular file, owner uid 0, and neither
// group- nor world-writable. A process that is not root instead accepts files
// of its effective user (uid 0 included): tests and the demo run unprivileged
// in a temporary system root, where no file can be owned by root. The checks
// are made on the open descriptor, so the file checked is the file read.
namespace platform {

enum class ReadStatus {
  Ok,
  Missing,    // no such file (or a missing directory on the way)
  Untrusted,  // fails the trust check
  TooLarge,   // larger than the caller's limit
  Failed,     // any other error (permissions, I/O, not a regular file)
  Malformed,  // read, but the content does not decode (property lists)
};

struct FileRead {
  ReadStatus status = ReadStatus::Failed;
  std::string bytes;  // the content when Ok
  std::string error;  // why, when not Ok
  bool ok() const { return status == ReadStatus::Ok; }
};

// Reads a whole regular file of at most `maxBytes`. Safe from any thread.
FileRead readFile(const std::filesystem::path& file, size_t maxBytes);
// The same for a file the caller opened (and checked) itself, read from its
// descriptor, so the file read is the file checked. The descriptor stays the
// caller's.
FileRead readOpenFile(int fd, size_t maxBytes);
// The same for the file `name` inside the open directory `directoryFd`,
// without following a symbolic link at that name (Untrusted, "a symbolic
// link"). The descriptor stays the caller's. Safe from any thread.
FileRead readFileAt(int directoryFd, std::string_view name, size_t maxBytes);

enum class TrustFailureLog {
  Error,   // log "Ignoring untrusted file <path>: <reason>" at error level
  Silent,  // the caller logs (for example only when the file changed)
};

// Reads a configuration file only when it passes the trust check. An
// untrusted file is not read: the result is Untrusted with the reason, and
// the log line goes to subsystem "com.lumaro.platform", category "files",
// unless silenced. Safe from any thread.
FileRead readTrustedFile(const std::filesystem::path& file, size_t maxBytes,
                         TrustFailureLog log = TrustFailureLog::Error);

// The trust check alone, on an open descriptor: empty when trusted, else the
// reason ("owner 1000 is not root", "writable by group or others", ...).
std::string trustProblem(int fd);

// The owner a trusted file must have besides root: the effective uid.
uid_t trustedOwner();

}  // namespace platform
