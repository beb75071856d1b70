#pragma once

#include <string>

#include "platform/ipc/Descriptor.h"
#include "platform/ipc/PeerIdentity.h"

// Opening a file with the rights of another process, so that a service
// running as root reads for a client only what the client could read.
//
// The open runs in a short-lived child that takes on the process's
// effective uid and gid and its supplementary groups (from /proc) and hands
// the descriptor back over a socket pair; this needs root. Without root, a
// process of the service's own uid is served by a plain open and any other
// process is refused (EACCES). A process that has ended (or whose pid was
// reused) is refused (ESRCH). An all-zero token names the calling process
// itself. Opens are read-only, never block (O_NONBLOCK: a FIFO does not
// wait for a writer) and never make a terminal the controlling one.
//
// Threads: any thread; only raw system calls run in the child.
namespace platform::fonts {

struct CallerOpen {
  platform::ipc::UniqueFd fd;  // valid on success
  int error = 0;               // errno of the failure
};

// Opens `path` for reading as the process of `token`. `noFollow` refuses a
// symbolic link as the last component (ELOOP).
CallerOpen openForReadingAs(const platform::ipc::AuditToken& token, const std::string& path, bool noFollow);

}  // namespace platform::fonts
