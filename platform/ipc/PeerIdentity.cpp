/*
 * Works out who is at the other end of a Unix-domain socket by joining the kernel's socket
 * credentials with what /proc says about the process. fromSocket() pins the process with a pidfd,
 * fills the token from the credentials, and takes the remaining words from /proc only if the pidfd
 * still shows the process alive after they were read. A token completed that way is stored with
 * its executable in a process-wide table guarded by a mutex, where rememberedExecutable() can find
 * it after the peer has gone.
 */
#include "platform/ipc/PeerIdentity.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <fstream>
#include <sstream>
#include <string>

#ifndef SO_PEERPIDFD
// Where the kernel rejects this option, fromSocket() falls back to pidfd_open().
#define SO_PEERPIDFD 77
#endif

namespace platform::ipc {
namespace {

struct ProcStatus {
  uid_t ruid = 0, euid = 0;
  gid_t rgid = 0, egid = 0;
  bool valid = false;
};

// The first two numbers of a line are the real and the effective id: "Uid: 1000 0 0 0" gives ruid
// 1000 and euid 0. A file that cannot be opened yields no lines, so valid stays false.
ProcStatus readStatus(pid_t pid) {
  ProcStatus status;
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  bool haveUid = false, haveGid = false;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    if (name == "Uid:") {
      fields >> status.ruid >> status.euid;
      haveUid = bool(fields);
    } else if (name == "Gid:") {
      fields >> status.rgid >> status.egid;
      haveGid = bool(fields);
    }
  }
  status.valid = haveUid && haveGid;
  return status;
}

// Fields 6 (session) and 22 (start time) of /proc/<pid>/stat. The command
// name (field 2) may hold spaces and parentheses, so parsing starts after the
// last ')'.
bool readStat(pid_t pid, uint32_t& session, uint64_t& startTime) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto close = text.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  // After ')': field 3 is the state.
  for (int index = 3; fields >> field; ++index) {
    if (index == 6) session = uint32_t(std::strtoul(field.c_str(), nullptr, 10));
    if (index == 22) {
      startTime = std::strtoull(field.c_str(), nullptr, 10);
      return true;
    }
  }
  return false;
}

// The fallback serves for a missing or unreadable file and for 4294967295, (uid_t)-1, which the
// kernel shows when no login uid is set.
uint32_t readLoginUid(pid_t pid, uid_t fallback) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/loginuid");
  uint64_t value = 0;
  if (!(in >> value) || value == 4294967295ull) return fallback;
  return uint32_t(value);
}

int openPidfd(pid_t pid) { return int(::syscall(SYS_pidfd_open, pid, 0)); }

// The descriptor must not be negative: poll() skips negative entries and returns 0, which would
// read as alive.
bool pidfdAlive(int pidfd) {
  pollfd entry{pidfd, POLLIN, 0};
  // A pidfd becomes readable when its process ends.
  return ::poll(&entry, 1, 0) == 0;
}

// Peers seen by this process: token -> executable, oldest dropped first.
struct Remembered {
  std::mutex mutex;
  std::map<std::array<uint32_t, 8>, std::string> byToken;
  std::deque<std::array<uint32_t, 8>> order;
};

// Never deleted, so the table stays usable while static objects are destroyed at exit.
Remembered& remembered() {
  static Remembered* instance = new Remembered();
  return *instance;
}

void remember(const AuditToken& token, const std::string& executable) {
  constexpr size_t kLimit = 4096;
  Remembered& r = remembered();
  std::lock_guard lock(r.mutex);
  // The first executable stored for a token stays, and order grows only on a real insertion, so
  // both containers hold the same tokens. The 4097th distinct token pushes out the first.
  if (r.byToken.emplace(token.val, executable).second) r.order.push_back(token.val);
  while (r.order.size() > kLimit) {
    r.byToken.erase(r.order.front());
    r.order.pop_front();
  }
}

}  // namespace

std::optional<std::string> rememberedExecutable(const AuditToken& token) {
  Remembered& r = remembered();
  std::lock_guard lock(r.mutex);
  auto it = r.byToken.find(token.val);
  if (it == r.byToken.end()) return std::nullopt;
  // Copied while the lock is held, since another thread may drop the entry right after.
  return it->second;
}

std::string executablePathForProcess(pid_t pid) {
  char buffer[4096];
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
  // readlink() cuts a long path without notice, so a completely filled buffer counts as unknown.
  if (n <= 0 || size_t(n) >= sizeof buffer) return {};
  std::string path(buffer, size_t(n));
  // An executable replaced after start reads as "<path> (deleted)".
  static const std::string kDeleted = " (deleted)";
  if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) return {};
  return path;
}

std::optional<AuditToken> auditTokenForProcess(pid_t pid, std::optional<uint32_t> generation) {
  if (pid <= 0) return std::nullopt;
  uint32_t session = 0;
  uint64_t startTime = 0;
  if (!readStat(pid, session, startTime)) return std::nullopt;
  // Compares only the low 32 bits, as word 7 stores them: start time 4294967301 matches generation
  // 5.
  if (generation && uint32_t(startTime) != *generation) return std::nullopt;
  ProcStatus status = readStatus(pid);
  if (!status.valid) return std::nullopt;
  AuditToken token;
  token.val = {readLoginUid(pid, status.euid), status.euid, status.egid, status.ruid,
               status.rgid, uint32_t(pid), session, uint32_t(startTime)};
  // Read twice around the other files: a process that ended and whose id was
  // taken again in between shows another start time.
  uint64_t again = 0;
  if (!readStat(pid, session, again) || again != startTime) return std::nullopt;
  return token;
}

std::optional<PeerIdentity> PeerIdentity::fromSocket(int socket) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
      length != sizeof credentials)
    return std::nullopt;
  PeerIdentity identity;
  int pidfd = -1;
  length = sizeof pidfd;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERPIDFD, &pidfd, &length) != 0) pidfd = -1;
  if (pidfd < 0 && credentials.pid > 0) pidfd = openPidfd(credentials.pid);
  identity.fPidfd = std::make_shared<UniqueFd>(pidfd);

  // The kernel's values at connect time are authoritative for the effective
  // ids and the pid; /proc adds the rest while the pinned process lives.
  AuditToken& token = identity.fToken;
  // These values remain when /proc cannot add to them: uid 1000, gid 100 and pid 42 give {1000,
  // 1000, 100, 1000, 100, 42, 0, 0}, with an empty path.
  token.val[0] = credentials.uid;
  token.val[1] = credentials.uid;
  token.val[2] = credentials.gid;
  token.val[3] = credentials.uid;
  token.val[4] = credentials.gid;
  token.val[5] = uint32_t(credentials.pid);
  if (pidfd >= 0 && pidfdAlive(pidfd)) {
    auto proc = auditTokenForProcess(credentials.pid);
    std::string exe = executablePathForProcess(credentials.pid);
    // If the process is still alive after the reads, it held its pid throughout, so both results
    // are about it. Words 1, 2 and 5 keep the connect-time values even if the process has changed
    // its ids since.
    if (proc && pidfdAlive(pidfd)) {
      token.val[0] = proc->val[0];
      token.val[3] = proc->val[3];
      token.val[4] = proc->val[4];
      token.val[6] = proc->val[6];
      token.val[7] = proc->val[7];
      identity.fExecutablePath = std::move(exe);
      remember(token, identity.fExecutablePath);
    }
  }
  return identity;
}

PeerIdentity PeerIdentity::current() {
  PeerIdentity identity;
  pid_t pid = ::getpid();
  identity.fPidfd = std::make_shared<UniqueFd>(openPidfd(pid));
  if (auto token = auditTokenForProcess(pid)) identity.fToken = *token;
  identity.fExecutablePath = executablePathForProcess(pid);
  return identity;
}

// Also false when no pidfd could be opened.
bool PeerIdentity::alive() const { return fPidfd && fPidfd->valid() && pidfdAlive(fPidfd->get()); }

}  // namespace platform::ipc
