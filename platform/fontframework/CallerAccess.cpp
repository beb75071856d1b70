#include "platform/fontframework/CallerAccess.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace platform::fonts {
namespace {

using platform::ipc::AuditToken;
using platform::ipc::UniqueFd;

// The supplementary groups of a live process ("Groups:" of its status).
std::vector<gid_t> groupsOf(pid_t pid) {
  std::vector<gid_t> groups;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Groups:", 0) != 0) continue;
    std::istringstream in(line.substr(7));
    long g;
    while (in >> g && groups.size() < 65536) groups.push_back(gid_t(g));
    break;
  }
  return groups;
}

CallerOpen openHere(const std::string& path, int flags) {
  CallerOpen out;
  out.fd = UniqueFd(::open(path.c_str(), flags));
  if (!out.fd) out.error = errno;
  return out;
}

// The open in a child with the given credentials; the child sends the
// descriptor, or its errno as one int, back over `pair`.
CallerOpen openInChild(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::string& path, int flags) {
  CallerOpen out;
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair) != 0) {
    out.error = errno;
    return out;
  }
  UniqueFd parentEnd(pair[0]), childEnd(pair[1]);
  // Everything the child uses is made before the fork.
  const char* file = path.c_str();
  const int sock = childEnd.get();
  pid_t child = ::fork();
  if (child < 0) {
    out.error = errno;
    return out;
  }
  if (child == 0) {
    int error = 0;
    long fd = -1;
    if (::syscall(SYS_setgroups, groups.size(), groups.data()) != 0 || ::syscall(SYS_setresgid, gid, gid, gid) != 0 ||
        ::syscall(SYS_setresuid, uid, uid, uid) != 0) {
      error = EPERM;
    } else {
      fd = ::syscall(SYS_openat, AT_FDCWD, file, flags);
      if (fd < 0) error = errno;
    }
    char control[CMSG_SPACE(sizeof(int))] = {};
    iovec iov{&error, sizeof error};
    msghdr message{};
    message.msg_iov = &iov;
    message.msg_iovlen = 1;
    if (fd >= 0) {
      message.msg_control = control;
      message.msg_controllen = sizeof control;
      cmsghdr* header = CMSG_FIRSTHDR(&message);
      header->cmsg_level = SOL_SOCKET;
      header->cmsg_type = SCM_RIGHTS;
      header->cmsg_len = CMSG_LEN(sizeof(int));
      int sent = int(fd);
      std::memcpy(CMSG_DATA(header), &sent, sizeof sent);
    }
    ::syscall(SYS_sendmsg, sock, &message, 0);
    ::_exit(0);
  }
  childEnd.reset();
  int error = EIO;
  char control[CMSG_SPACE(sizeof(int))] = {};
  iovec iov{&error, sizeof error};
  msghdr message{};
  message.msg_iov = &iov;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t n;
  while ((n = ::recvmsg(parentEnd.get(), &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (n != ssize_t(sizeof error)) {
    out.error = EIO;
    return out;
  }
  for (cmsghdr* h = CMSG_FIRSTHDR(&message); h; h = CMSG_NXTHDR(&message, h)) {
    if (h->cmsg_level == SOL_SOCKET && h->cmsg_type == SCM_RIGHTS && h->cmsg_len >= CMSG_LEN(sizeof(int))) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(h), sizeof fd);
      out.fd = UniqueFd(fd);
    }
  }
  if (!out.fd) out.error = error ? error : EIO;
  return out;
}

}  // namespace

CallerOpen openForReadingAs(const AuditToken& token, const std::string& path, bool noFollow) {
  int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0);
  if (token.empty()) return openHere(path, flags);
  if (!platform::ipc::auditTokenForProcess(token.pid(), token.generation())) return {UniqueFd(), ESRCH};
  if (::geteuid() == 0) {
    if (token.euid() == 0 && token.egid() == 0) return openHere(path, flags);
    return openInChild(token.euid(), token.egid(), groupsOf(token.pid()), path, flags);
  }
  if (token.euid() == ::geteuid()) return openHere(path, flags);
  return {UniqueFd(), EACCES};
}

}  // namespace platform::fonts
