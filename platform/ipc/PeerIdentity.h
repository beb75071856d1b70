#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ipc/Descriptor.h"

namespace platform::ipc {

// The 8-word record that names one process for access checks. The words are
// taken by the kernel at accept and never from a message:
//   0 audit user id (the login uid, or the effective uid when none is set)
//   1 effective uid    2 effective gid    3 real uid    4 real gid
//   5 process id       6 session id
//   7 process generation: low 32 bits of the process start time (clock ticks
//     since boot), which tells a reused process id from the original.
// An all-zero token names no process.
struct AuditToken {
  std::array<uint32_t, 8> val{};

  uid_t auid() const { return val[0]; }
  uid_t euid() const { return val[1]; }
  gid_t egid() const { return val[2]; }
  uid_t ruid() const { return val[3]; }
  gid_t rgid() const { return val[4]; }
  pid_t pid() const { return pid_t(val[5]); }
  uint32_t generation() const { return val[7]; }
  bool empty() const { return val == std::array<uint32_t, 8>{}; }
  bool operator==(const AuditToken&) const = default;
};

// Who is at the other end of a connection, as the kernel reports it.
//
// Taken once, when the connection is accepted or made: SO_PEERCRED gives the
// peer's process id, uid and gid at connect time; a pidfd (SO_PEERPIDFD, or
// pidfd_open right away) pins that process, and /proc is read only while the
// pidfd shows it alive, so a process id that is reused afterwards cannot be
// mistaken for the peer. Immutable once made; safe to share between threads.
class PeerIdentity {
 public:
  // Reads the identity of the peer of a connected Unix-domain socket.
  // nullopt when the kernel gives no credentials (not a Unix socket).
  static std::optional<PeerIdentity> fromSocket(int socket);
  // The identity of this process (for tests and for local checks).
  static PeerIdentity current();

  pid_t pid() const { return fToken.pid(); }
  uid_t uid() const { return fToken.euid(); }
  gid_t gid() const { return fToken.egid(); }
  const AuditToken& auditToken() const { return fToken; }
  // Resolved executable path ("/proc/<pid>/exe"); empty when it could not be
  // read (the peer ended before, or no permission).
  const std::string& executablePath() const { return fExecutablePath; }
  // False once the peer process has ended (polls the pinned pidfd).
  bool alive() const;

 private:
  AuditToken fToken;
  std::string fExecutablePath;
  std::shared_ptr<UniqueFd> fPidfd;
};

// Reads the audit-token words of a live process from /proc, for pid.
// nullopt when the process does not exist (any more). `generation`, when
// given, must match word 7 (so a reused pid is refused).
std::optional<AuditToken> auditTokenForProcess(pid_t pid,
                                               std::optional<uint32_t> generation = {});
// Executable of a live process ("" when unknown).
std::string executablePathForProcess(pid_t pid);

// The executable recorded for a token when its connection was accepted in
// this process (the last few thousand peers), or nullopt.
std::optional<std::string> rememberedExecutable(const AuditToken& token);

}  // namespace platform::ipc
