#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/Value.h"
#include "platform/ipc/Descriptor.h"
#include "platform/ipc/PeerIdentity.h"

// The sandbox as the font daemon needs it, as this system's stand-in.
//
// - Sandboxed: the identity registry's "sandboxed" flag of the process.
// - Read check: tries to open the path read-only with the process's own
//   uid, gid and supplementary groups (in a short-lived child that takes
//   them on; needs root). A daemon without root can only check a process of
//   its own uid; any other process counts as unable to read.
// - Read extension: a token of 128 random bits (32 hex digits) bound to one
//   path and to the process of one audit token (pid, start generation and
//   uid). The daemon holds the grants; a token is never logged. It travels
//   as data: the text plus its terminating NUL. Consuming it (consume())
//   opens the file read-only for that process: for a file token the path
//   itself, reached from the folder it was issued below; for a folder token
//   a regular file below the folder. Neither follows any symbolic link below
//   that folder.
//
// Threads: every member may be called from any thread.
namespace glyphd {

class Sandbox {
 public:
  static Sandbox& shared();
  Sandbox() = default;
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  bool isSandboxed(const platform::ipc::AuditToken& token) const;
  // Whether the process could open `path` for reading now ("file-read-data").
  bool canRead(const platform::ipc::AuditToken& token, const std::string& path) const;

  // A read extension for `path` (absolute) to the process of `token`, as
  // data with the NUL; nullopt when refused (no process, bad path, `below`
  // not a folder above `path`). `below` names the folder from which a file
  // token's path is reached without following links (every component after
  // it); empty: the file's own folder, so only its last component.
  std::optional<platform::Value> issueReadExtension(const std::string& path,
                                                    const platform::ipc::AuditToken& token,
                                                    const std::string& below = {});
  // For each path: the token data when the process cannot read the path
  // and a token was issued, empty data otherwise.
  platform::Dictionary issueReadExtensions(const platform::Array& paths, const platform::ipc::AuditToken& token);

  // Opens a file through a token held by the process of `consumer`. `path`
  // is the file for a folder token (for a file token it may be omitted or
  // must name the token's path). An invalid descriptor, with `error` set,
  // when the token is unknown, belongs to another process, or the file is
  // outside the token's path, not a regular file or cannot be opened.
  platform::ipc::Descriptor consume(const platform::Bytes& tokenData, const std::optional<std::string>& path,
                                    const platform::ipc::AuditToken& consumer, std::string* error) const;

  // Number of grants held (for tests).
  size_t grantCount() const;

  // Grants beyond this are pruned: first those of ended processes, then the
  // oldest.
  static constexpr size_t kMaxGrants = 8192;

 private:
  struct Grant {
    std::string path;
    std::string below;  // file tokens issued below a folder; else empty
    pid_t pid = 0;
    uint32_t generation = 0;
    uid_t uid = 0;
    uint64_t serial = 0;
  };
  void pruneLocked();

  mutable std::mutex fMutex;
  std::map<std::string, Grant> fGrants;  // token text -> grant; guarded by fMutex
  uint64_t fSerial = 0;                  // guarded by fMutex
};

}  // namespace glyphd
